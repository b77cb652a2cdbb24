#pragma once
// A scripted card-terminal client: records the operations called, keeps each kind's initialised and enabled
// flags and the current client, and raises the client's events as the test asks (or as the script of an
// operation does).
#include "platform/TefClient.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace testsupport {

class TefRoteirizado : public platform::TefClient {
public:
    // "AtivarGP 4", "ADM 4", "Inicializar 4", "DesInicializar 4", "GPAtual 4".
    QStringList chamadas;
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

    // The events, as the client raises them (a missing handler answers 0, "" or false).
    bool mensagem(platform::TDAZuTEFDOperacaoMensagem op, const QString &texto);
    int comando(platform::TDAZuTEFDOperacaoECF op);
    int subTotal(platform::Currency valor = {});
    int abreVinculado(const QString &forma = QStringLiteral("01"), platform::Currency valor = {});
    int imprimeVia(platform::TDAZuTEFDTipoRelatorio tipo, const QString &texto);
    QString informacao(platform::TDAZuTEFDInfoECF info);

private:
    void registra(const QString &operacao, int tipo);
    int m_atual = platform::gpNenhum;
    QSet<int> m_inicializados;
};

} // namespace testsupport
