#pragma once
// Table-driven check of one code table: each member's code, how codes read back, and the
// first-row fallback of an unknown code.
#include "testsupport/ImprimeQt.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace testcodigos {
// One row: a member (by ordinal), the code it writes, and how that code reads back.
struct Linha {
    int membro;
    const char *escrito; // member -> code
    const char *lido;    // code that reads back as the member (nullptr: none)
};

struct Tabela {
    const char *nome;
    std::function<QString(int)> paraCodigo;
    std::function<int(bool &, const QString &)> paraMembro;
    std::vector<Linha> linhas;
    int primeiraLinha; // member of a failed lookup
};

template <typename E>
inline Tabela tabela(const char *nome, QString (*f)(E), E (*g)(bool &, const QString &), std::vector<Linha> linhas, E fallback)
{
    return {nome, [f](int v) { return f(E(v)); }, [g](bool &ok, const QString &s) { return int(g(ok, s)); },
            std::move(linhas), int(fallback)};
}

inline void verificaTabela(const Tabela &t)
{
    SCOPED_TRACE(t.nome);
    for (const Linha &l : t.linhas) {
        EXPECT_EQ(t.paraCodigo(l.membro), QString::fromUtf8(l.escrito)) << "member " << l.membro;
        if (l.lido) {
            bool ok = false;
            EXPECT_EQ(t.paraMembro(ok, QString::fromUtf8(l.lido)), l.membro) << "code " << l.lido;
            EXPECT_TRUE(ok) << "code " << l.lido;
        }
    }
    bool ok = true;
    EXPECT_EQ(t.paraMembro(ok, QStringLiteral("código-inexistente")), t.primeiraLinha);
    EXPECT_FALSE(ok);
}


} // namespace testcodigos
