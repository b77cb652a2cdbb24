#pragma once
// A shop issuing NFC-e against a FakeSefaz, for the tests of an issue and of what follows it: the fake reset,
// the terminal pointed at it (the offline justification set), a series of its own and a company; sales of one
// item paid in cash, issued normally or offline. When it ends, a request the fake found faulty fails the test
// and the NFC-e environment and the project record are cleared. TesteLojaNFCe is the fixture of a suite that
// opens one.
#include "core/Currency.h"
#include "core/Database.h"
#include "core/Projeto.h"
#include "fiscal/GerarNFCe.h"
#include "fiscal/TNFCe.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeSefaz.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/RecordingPosPrinter.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TerminalNFCe.h"
#include "testsupport/VendaFechada.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class LojaNFCe {
public:
    // The terminal's series is `serie` (an earlier one of that number replaced), its next number `sequencial`;
    // the company is `empresa`, made with `dados`.
    LojaNFCe(core::Connection &c, FakeSefaz &sefaz, platform::TDAZuPosPrinter *impressora, int serie, int sequencial,
             int empresa, const DadosEmpresa &dados = {})
        : m_c(c), m_sefaz(sefaz), m_serie(serie)
    {
        namespace ch = settings_print::chaves;
        sefaz.reset();
        core::RecProj() = {};
        apontaNFCeParaFakeSefaz(sefaz, impressora);
        ch::EDNFCEJUSTIFICATIVACONTINGENCIA.gravar(QStringLiteral("Sem acesso a internet no momento"));
        const core::Params s{{QStringLiteral("s"), serie}};
        c.exec(QStringLiteral("delete from series where serie = :s"), s);
        c.exec(QStringLiteral("insert into series (id, serie, sequencial) "
                              "values ((select coalesce(max(id), 0) + 1 from series), :s, :q)"),
               core::Params{{QStringLiteral("s"), serie}, {QStringLiteral("q"), sequencial}});
        ch::CODSERIENFCE.gravar(QString::number(serie));
        m_empresa = std::make_unique<VendaFechada>(c, empresa, dados);
    }
    ~LojaNFCe()
    {
        EXPECT_TRUE(m_sefaz.problemas().isEmpty()) << m_sefaz.problemas().join(QLatin1Char('\n')).toStdString();
        fiscal::ambienteNFCe() = {};
        core::RecProj() = {};
    }
    LojaNFCe(const LojaNFCe &) = delete;
    LojaNFCe &operator=(const LojaNFCe &) = delete;

    VendaFechada &empresa() { return *m_empresa; }
    int serie() const { return m_serie; }
    // The series' next number.
    int sequencial() const
    {
        return m_c.exec(QStringLiteral("select sequencial from series where serie = :s"),
                        core::Params{{QStringLiteral("s"), m_serie}})
            .field(0, 0)
            .asInt();
    }
    // PIZZA, 18% of ICMS; made on first use.
    int produto()
    {
        if (m_produto == 0) {
            ProdutoFiscal p;
            p.descricao = QStringLiteral("PIZZA");
            p.icms = Currency::fromString(QStringLiteral("18"));
            m_produto = m_empresa->produto(p);
        }
        return m_produto;
    }
    // A closed sale of one produto() for `total`, paid in cash; its id.
    int venda(Currency total = Currency::fromString(QStringLiteral("40.00")))
    {
        VendaFechada::Venda v;
        v.itens = {{produto(), Currency::fromInt(1), total}};
        v.pagamentos = {{m_empresa->formaDinheiro(), total}};
        return m_empresa->grava(v);
    }
    // The sale issued (offline or not); its key. A refusal fails the test.
    QString emitida(int id, bool contingencia)
    {
        fiscal::GerarNFCe g(m_c);
        EXPECT_TRUE(g.Autorizar(id, m_empresa->empresa(), contingencia)) << g.mensagem.toStdString();
        return g.chave;
    }

private:
    core::Connection &m_c;
    FakeSefaz &m_sefaz;
    int m_serie = 0;
    int m_produto = 0;
    std::unique_ptr<VendaFechada> m_empresa;
};

// One FakeSefaz for the suite; for each test an application folder, scripted dialogs, the cash-desk printer and
// the shop, opened by abreLoja() and closed on TearDown.
class TesteLojaNFCe : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sefaz = new FakeSefaz(); }
    static void TearDownTestSuite()
    {
        delete sefaz;
        sefaz = nullptr;
    }
    void TearDown() override { loja.reset(); }

    void abreLoja(core::Connection &c, int serie, int sequencial, int idEmpresa, const DadosEmpresa &dados = {})
    {
        loja = std::make_unique<LojaNFCe>(c, *sefaz, &impressora, serie, sequencial, idEmpresa, dados);
        empresa = &loja->empresa();
    }

    static FakeSefaz *sefaz;
    PastaAplicacao pasta;
    ScriptedDialogs dialogos;
    RecordingPosPrinter impressora;
    std::unique_ptr<LojaNFCe> loja;
    VendaFechada *empresa = nullptr;
};

inline FakeSefaz *TesteLojaNFCe::sefaz = nullptr;

} // namespace testsupport
