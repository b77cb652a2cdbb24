#pragma once
// A scripted card-terminal client: records the operations called with their arguments, keeps each kind's
// initialised and enabled flags and the current client, approves or denies card transactions, and raises the
// client's events as the test asks (or as the script of an operation does).
#include "platform/TefClient.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace testsupport {

class TefRoteirizado : public platform::TefClient {
public:
    // "AtivarGP 4", "ADM 4", "Inicializar 4", "DesInicializar 4", "GPAtual 4", "CRT 10.00|02|000101",
    // "CancelarTransacoesPendentes", "Configura ...", "Identifica ...".
    QStringList chamadas;
    // When set, every operation is also written here as "TEF <operation>".
    QStringList *diario = nullptr;
    platform::ConfiguracaoTEF configuracao;
    platform::IdentificacaoTEF identificacao;
    // Card transactions denied, by their order from 0.
    QSet<int> negadas;
    // Run inside an approved CRT with its order from 0, as a client raises its events while it works.
    std::function<void(TefRoteirizado &, int ordem)> aoCRT;
    QSet<int> habilitados;
    // Run inside ADM, as a client raises its events while it works; an operation whose text is listed in
    // `falhas` ("ADM 4") throws EDAZuException("Falha: <operation>") instead.
    std::function<void(TefRoteirizado &)> aoADM;
    QSet<QString> falhas;

    void AtivarGP(int tipo) override;
    void ADM(int tipo) override;
    void Inicializar(int tipo) override;
    void DesInicializar(int tipo) override;
    int GPAtual() const override { return m_atual; }
    void setGPAtual(int tipo) override;
    bool Inicializado(int tipo) const override { return m_inicializados.contains(tipo); }
    bool Habilitado(int tipo) const override { return habilitados.contains(tipo); }
    void Configura(const platform::ConfiguracaoTEF &cfg) override;
    void Identifica(const platform::IdentificacaoTEF &id) override;
    bool CRT(platform::Currency valor, const QString &indiceFPG, const QString &documentoVinculado) override;
    void CancelarTransacoesPendentes() override;

    // The events, as the client raises them (a missing handler answers 0, "" or false).
    bool mensagem(platform::TDAZuTEFDOperacaoMensagem op, const QString &texto);
    int comando(platform::TDAZuTEFDOperacaoECF op);
    int subTotal(platform::Currency valor = {});
    int abreVinculado(const QString &forma = QStringLiteral("01"), platform::Currency valor = {},
                      const QString &coo = QString());
    int efetuaPagamento(const QString &forma, platform::Currency valor);
    void aguarda(const QString &arquivo, int segundos);
    void antesCancelar();
    // Confirms the pending transactions: the after-confirmation event with the responses.
    void confirma(const QList<platform::RespostaTEF> &respostas);
    int imprimeVia(platform::TDAZuTEFDTipoRelatorio tipo, const QString &texto);
    QString informacao(platform::TDAZuTEFDInfoECF info);

private:
    void registra(const QString &operacao, int tipo);
    void anota(const QString &chamada);
    int m_atual = platform::gpNenhum;
    int m_crts = 0;
    int m_pendentes = 0;
    QSet<int> m_inicializados;
};

} // namespace testsupport
