#!/usr/bin/python3
"""A relay on 127.0.0.1 that delays an FTP server's traffic as a distant link would: every chunk
received on one side is sent on the other `delay` milliseconds later (each way), chunks keeping
their order, so that a round trip costs twice the delay whatever the bytes. The control connection
is relayed to the server; its replies to PASV (227) and EPSV (229) are rewritten to name a port of
the relay, which relays the data connection in the same way to the port the server named.

  ftp_delay_relay.py --server-port P --delay MS --port-file FILE

The relay's own port is written to FILE once it listens; it runs until it is killed.
"""
import argparse
import asyncio
import os
import re
import time

PASV = re.compile(rb"^227 .*?\(?(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)\)?")
EPSV = re.compile(rb"^229 .*\((.)\1\1(\d+)\1\)")


async def pump(reader, writer, delay, rewrite=None):
    """Copies reader to writer, each chunk `delay` seconds after it came."""
    queue = asyncio.Queue()

    async def send():
        while True:
            due, chunk = await queue.get()
            if chunk is None:
                break
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(chunk)
            await writer.drain()
        writer.close()

    sender = asyncio.ensure_future(send())
    pending = b""
    try:
        while True:
            chunk = await reader.read(65536)
            if not chunk:
                break
            if rewrite:
                # Replies are rewritten line by line: a line cut between two chunks waits for its end.
                pending += chunk
                lines = pending.split(b"\n")
                pending = lines.pop()
                chunk = b"".join([await rewrite(line + b"\n") for line in lines])
                if not chunk:
                    continue
            queue.put_nowait((time.monotonic() + delay, chunk))
    except (ConnectionError, OSError):
        pass
    if pending:
        queue.put_nowait((time.monotonic() + delay, pending))
    queue.put_nowait((0, None))
    try:
        await sender
    except (ConnectionError, OSError):
        pass


async def relay_data(server_port, delay):
    """A one-connection relay to the server's data port: the relay's port."""
    async def accepted(client_reader, client_writer):
        listener.close()
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", server_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pump(client_reader, server_writer, delay), pump(server_reader, client_writer, delay))

    listener = await asyncio.start_server(accepted, "127.0.0.1", 0)
    return listener.sockets[0].getsockname()[1]


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server-port", type=int, required=True)
    parser.add_argument("--delay", type=float, required=True, help="milliseconds each way")
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    delay = args.delay / 1000.0

    async def control(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", args.server_port)
        except OSError:
            client_writer.close()
            return

        async def rewrite(line):
            passive = PASV.match(line)
            if passive:
                port = await relay_data(int(passive.group(5)) * 256 + int(passive.group(6)), delay)
                return b"227 Entering Passive Mode (127,0,0,1,%d,%d).\r\n" % (port >> 8, port & 255)
            extended = EPSV.match(line)
            if extended:
                port = await relay_data(int(extended.group(2)), delay)
                return b"229 Entering Extended Passive Mode (|||%d|)\r\n" % port
            return line

        await asyncio.gather(pump(client_reader, server_writer, delay), pump(server_reader, client_writer, delay, rewrite))

    server = await asyncio.start_server(control, "127.0.0.1", 0, backlog=100)
    with open(args.port_file + ".part", "w") as port_file:
        port_file.write(str(server.sockets[0].getsockname()[1]))
    os.replace(args.port_file + ".part", args.port_file)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
