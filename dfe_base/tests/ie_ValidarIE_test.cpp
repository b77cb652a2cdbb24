// State registration check used by the document writers.
#include "dfe_base/DAZuDFeUtil.h"

#include <gtest/gtest.h>

namespace {

// Runs ValidarIE over pairs of registration and state: punctuation and a leading P are accepted,
// ISENTO passes for RJ but not for EX, and an empty number or state is false.
TEST(ValidarIE, VerdadeiroSoParaRegistroValidoDoEstado)
{
    struct Caso {
        const char *ie, *uf;
        bool valida;
    } casos[] = {
        {"110.042.490.114", "SP", true},
        {"P-01100424.3/002", "SP", true},
        {"062.307.904/0081", "MG", true},
        {"ISENTO", "RJ", true},
        {"110.042.490.115", "SP", false}, // check digit
        {"110.042.490.114", "MG", false}, // another state's registration
        {"11004249011", "SP", false},     // length
        {"", "SP", false},
        {"110042490114", "", false},
        {"ISENTO", "EX", false},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch.
    for (const Caso &c : casos)
        EXPECT_EQ(dfe::ValidarIE(QString::fromUtf8(c.ie), QString::fromUtf8(c.uf)), c.valida) << c.ie << " " << c.uf;
}

} // namespace
