#pragma once
// TFmAutopeso: the unattended self-service weighing point. A comanda is read, the plate is weighed on the serial
// scale, a ticket goes to the cashier printer, one item of the by-weight product is added to the comanda's sale,
// and the station waits for the plate to be lifted. The waits run through `espera`, which tests replace.
#include "core/Currency.h"
#include "core/uModelo.h"
#include "platform/DAZuBAL.h"
#include "settings_print/ImpressaoCupom.h"

#include <QDateTime>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;

namespace tables {

// The ticket of one weighing, as tagged text for the cashier printer (48 columns, lines ending in CR LF).
QString TextoPesagem(const settings_print::CupomEmpresa &empresa, const QString &descricao, core::Currency valorKg,
                     core::Quantity peso, core::Currency valor, const QString &comanda, const QDateTime &hora);

// The status line of a failed reading code.
QString MotivoPesoAutopeso(int codigo);

class TFmAutopeso : public core::TfrmModelo {
    Q_OBJECT
public:
    // Refuses without a configured product: shows the message and throws core::Abort.
    explicit TFmAutopeso(QWidget *owner = nullptr);
    ~TFmAutopeso() override;

    enum class Estado { AguardandoComanda, AguardandoPrato, Pesando, AguardandoRetirada };

    QLabel *lbProduto = nullptr, *lbPrecoKilo = nullptr, *lbPeso = nullptr, *lbStatus = nullptr, *lbValor = nullptr;
    QLineEdit *edComanda = nullptr;
    QTimer *tmrLeitura = nullptr;
    platform::TDAZuBAL balanca;

    QString sCodProduto;
    QString DescricaoProd;
    core::Currency Valorkg;
    bool ComandaLida = false;
    core::Quantity Pesodeleitura;
    int iTimeOutBalanca = 0;

    // Waits `ms` milliseconds, then runs the continuation; by default a single-shot timer of the form.
    std::function<void(int ms, std::function<void()> continuar)> espera;

    Estado estado() const { return m_estado; }
    int vendaAtual() const { return m_idVenda; }

    void edComandaReturn();
    void tmrLeituraTimer();

private:
    void status(const QString &texto, const char *cor);
    void zeraTela();
    std::optional<core::Quantity> lePeso(int timeOutMs);
    void pesa();
    void registraPesagem();
    void aguardaRetirada();
    void finaliza();

    Estado m_estado = Estado::AguardandoComanda;
    int m_idVenda = 0;
    QString m_comandaLida;
    bool m_lendo = false;
};

} // namespace tables
