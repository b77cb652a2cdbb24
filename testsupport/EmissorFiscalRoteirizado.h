#pragma once
// A scripted fiscal issuer: offers the routes a test names, plays the outcomes a test queues (an
// authorised document by default), settles pending keys through its resolve call, records its calls with
// their contingency flag, runs a test's step during each call (on another connection, as a terminal
// would), and can write the sale's fiscal columns on an authorisation as a real generator does.
#include "core/Database.h"
#include "core/EmissorFiscal.h"

#include <QList>

#include <deque>
#include <functional>

namespace testsupport {

class EmissorFiscalRoteirizado : public core::EmissorFiscal {
public:
    struct Chamada {
        QString tipo;       // "SAT", "NFCE", "ECF" or "RESOLVE"
        int id_venda = 0;
        int id_empresa = 0;
        bool viaMonitor = false;
        bool contingencia = false;
        QString chave;      // the key asked about (RESOLVE)
    };

    QStringList oferecidas{core::rota::IMP, core::rota::SEMIMPRESSAO, core::rota::SAT, core::rota::MONITOR, core::rota::NFCE,
                           core::rota::ECF};
    // The outcomes of the issuing calls, in turn; with none left, an authorised document.
    void joga(const core::ResultadoFiscal &r) { m_resultados.push_back(r); }
    // The answers of the resolve call, in turn; with none left, the key stays pending.
    void resolve(const core::ResultadoFiscal &r) { m_resolucoes.push_back(r); }
    // The fiscal choice's answers, in turn (none: closed without a choice).
    void escolhe(const std::optional<QString> &r) { m_escolhas.push_back(r); }
    void esqueceEscolhas() { m_escolhas.clear(); }

    // Run during every issuing call, before its outcome.
    std::function<void(const Chamada &)> durante;
    // On an authorisation, writes tipofiscal (the call's kind) on the sale through the call's connection.
    bool gravaColunas = false;

    QList<Chamada> chamadas;
    int escolhasFeitas = 0;

    QStringList rotas() const override { return oferecidas; }
    std::optional<QString> escolheFiscal(QWidget *owner) override;
    core::ResultadoFiscal AutorizarSAT(core::Connection &c, int id_venda, int id_empresa, bool viaMonitor) override;
    core::ResultadoFiscal AutorizarNFCe(core::Connection &c, int id_venda, int id_empresa, bool em_contingencia) override;
    core::ResultadoFiscal EmitirECF(core::Connection &c, int id_venda, int id_empresa) override;
    core::ResultadoFiscal ResolvePendente(core::Connection &c, int id_venda, int id_empresa, const QString &chave) override;

private:
    core::ResultadoFiscal emite(core::Connection &c, Chamada ch);
    void grava(core::Connection &c, const Chamada &ch, const core::ResultadoFiscal &r) const;
    std::deque<core::ResultadoFiscal> m_resultados, m_resolucoes;
    std::deque<std::optional<QString>> m_escolhas;
};

} // namespace testsupport
