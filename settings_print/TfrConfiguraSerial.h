#pragma once
// The serial parameters dialog of the printer set-up: port, baud rate, data bits, parity, stop bits, handshake and
// the two flow boxes, each written at once to the dialog's serial-device object.
#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace settings_print {

// A serial line's parameters; list positions of the dialog are these ordinals.
class TDispositivoSerial {
public:
    enum Paridade { pNenhuma = 0, pImpar, pPar, pMarca, pEspaco };
    enum StopBits { s1 = 0, s1eMeio, s2 };
    enum HandShake { hsNenhum = 0, hsXonXoff, hsRtsCts, hsDtrDsr };

    static const QList<int> &Velocidades(); // 110 .. 115200, in list order

    QString Porta = QStringLiteral("COM1");
    int Baud = 9600;
    int DataBits = 8;
    Paridade Parity = pNenhuma;
    StopBits Stop = s1;

    HandShake handShake() const { return m_handShake; }
    bool hardFlow() const { return m_hardFlow; }
    bool softFlow() const { return m_softFlow; }
    // Keep the handshake and the two flow flags consistent: XON/XOFF is soft flow, RTS/CTS and DTR/DSR hard flow.
    void setHandShake(HandShake h);
    void setHardFlow(bool on);
    void setSoftFlow(bool on);

    // The driver's parameter text ("BAUD=9600,DATA=8,PARITY=N,STOP=1,HANDSHAKE=NONE") and back.
    QString ParamsString() const;
    void setParamsString(const QString &texto);

private:
    HandShake m_handShake = hsNenhum;
    bool m_hardFlow = false;
    bool m_softFlow = false;
};

class TfrConfiguraSerial : public QDialog {
    Q_OBJECT
public:
    explicit TfrConfiguraSerial(QWidget *owner = nullptr);

    // Filled by the caller before showing; read back on OK.
    TDispositivoSerial Device;

    QComboBox *cmbPortaSerial = nullptr;
    QComboBox *cmbBaudRate = nullptr;
    QComboBox *cmbDataBits = nullptr;
    QComboBox *cmbParity = nullptr;
    QComboBox *cmbStopBits = nullptr;
    QComboBox *cmbHandShaking = nullptr;
    QCheckBox *chHardFlow = nullptr;
    QCheckBox *chSoftFlow = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancelar = nullptr;

    // Shows the device's values (run on show).
    void FormShow();
    void cmbPortaSerialChange();
    void cmbBaudRateChange();
    void cmbDataBitsChange();
    void cmbParityChange();
    void cmbStopBitsChange();
    void cmbHandShakingChange();
    void chHardFlowClick();
    void chSoftFlowClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void mostraFluxo();
    bool m_mostrando = false;
};

} // namespace settings_print
