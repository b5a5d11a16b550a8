/*
 * Checks that LocaleNameKey gives equal keys to names that differ only in case, accented letters
 * included, and unequal keys when an accent, a separator or the length differs, with
 * 3000-character names in both tables.
 */
#include "win/locale_info.h"

#include <gtest/gtest.h>

namespace {

TEST(LocaleNameKey, NamesThatDifferOnlyInCaseShareTheirKey) {
    const std::pair<std::string, std::string> same[] = {
        {"a.txt", "A.TXT"}, {"été\\Noël.doc", "ÉTÉ\\NOËL.DOC"}, {"", ""}, {std::string(3000, 'x'), std::string(3000, 'X')}};
    for (const auto& [a, b] : same) EXPECT_EQ(LocaleNameKey(a), LocaleNameKey(b)) << a;

    const std::pair<std::string, std::string> different[] = {
        {"a.txt", "b.txt"}, {"ete", "été"}, {"dossier\\a", "dossier/a"}, {std::string(3000, 'x'), std::string(2999, 'x')}};
    for (const auto& [a, b] : different) EXPECT_NE(LocaleNameKey(a), LocaleNameKey(b)) << a << " / " << b;
}

}  // namespace
