#!/usr/bin/env python3
# Two inventories (a.csv, b.csv) and two reports (a.rap, b.rap) of ENTRIES entries each in FOLDER,
# B being A with 1 % of the files moved and 1 % changed; FOLDER/.complete once they are whole.
#   bench/audit_files.py FOLDER ENTRIES        (bench/inventory and bench/memory keep them in /tmp)
import hashlib, os, random, sys, time
folder, count = sys.argv[1], int(sys.argv[2])
random.seed(20261216)
months = ["janvier", "février", "mars", "avril", "mai", "juin", "juillet", "août", "septembre",
          "octobre", "novembre", "décembre"]
def iso(t): return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(t))
def dos(t):   # the report's local date text; the Wine prefix runs in UTC
    g = time.gmtime(t - t % 2)
    return "%d %s %d %dh %dmn %ds" % (g.tm_mday, months[g.tm_mon - 1], g.tm_year, g.tm_hour, g.tm_min, g.tm_sec)
def path(i): return "projet-%02d\\lot %03d\\Dossier-%05d\\fichier-%07d.dat" % (i % 7, i % 300, i // 100, i)
a, b = [], []
for i in range(count):
    size = 200 + (i * 7919) % 100000
    digest = hashlib.md5(b"%d" % i).hexdigest()
    t = 1262304000 + i * 37
    a.append((path(i), size, t, digest))
    r = random.random()
    if r < 0.01:      # moved: another folder, same content and date
        b.append(("déplacés\\" + path(i), size, t, digest))
    elif r < 0.02:    # changed: another size, digest and date
        b.append((path(i), size + 1, t + 3600, hashlib.md5(b"x%d" % i).hexdigest()))
    else:
        b.append((path(i), size, t, digest))
def write(name, rows):
    with open(os.path.join(folder, name + ".csv"), "w", encoding="utf-8-sig", newline="") as f:
        f.write("# Varnolet — inventaire de « Z:\\banc » le 2026-12-16T00:00:00Z (options : --md5)\r\n")
        f.write("chemin;taille;modification_utc;precision;md5\r\n")
        for p, s, t, d in rows: f.write("%s;%d;%s;s;%s\r\n" % (p, s, iso(t), d))
        f.write("# fin : %d fichiers\r\n" % len(rows))
    with open(os.path.join(folder, name + ".rap"), "w", encoding="cp1252", newline="") as f:
        f.write("banc - 16 décembre 2026 0h 0mn 0s\r\n")
        for p, s, t, d in rows: f.write("%s / %s\r\n" % (p, dos(t)))
write("a", a)
write("b", b)
open(os.path.join(folder, ".complete"), "w").close()
