/*
 * Edits the settings of a serial port in a dialog and converts them to and from a parameter
 * string. Device holds the state: showing the dialog copies it into the controls, and each change
 * by the user is written straight back. The handshake mode and the two flow flags are kept in step
 * by the device setters, so a change to one of them is followed by a redraw of all three controls.
 * OK and Cancel only set the dialog result; Device already holds the edits by then, so Device must
 * be filled before showing and the result checked afterwards.
 */
#include "settings_print/TfrConfiguraSerial.h"

#include "core/Dialogs.h"
#include "core/uPadrao.h"
#include "platform/DAZuPosDevice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace settings_print {

namespace {

// These three tables are indexed by the numeric values of the parity, stop bit and handshake
// enums, so their order must follow the enums.
const char kParidades[] = {'N', 'O', 'E', 'M', 'S'};
const char *const kStops[] = {"1", "1.5", "2"};
const char *const kHandShakes[] = {"NONE", "XONXOFF", "RTSCTS", "DTRDSR"};

} // namespace

// The position in this list is also the index in the baud combo: 9600 is item 6 in both. Handlers
// map back by index, so the combo has to be filled from this same list.
const QList<int> &TDispositivoSerial::Velocidades()
{
    static const QList<int> v = {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200};
    return v;
}

// The only place here that writes the flow flags, which keeps at most one of them true. Both
// RTS/CTS and DTR/DSR count as hardware flow.
void TDispositivoSerial::setHandShake(HandShake h)
{
    m_handShake = h;
    m_softFlow = h == hsXonXoff;
    m_hardFlow = h == hsRtsCts || h == hsDtrDsr;
}

void TDispositivoSerial::setHardFlow(bool on)
{
    if (on) {
        // DTR/DSR is already hardware flow, so switching the flag on keeps it instead of replacing
        // it with RTS/CTS.
        if (m_handShake != hsDtrDsr)
            setHandShake(hsRtsCts);
    } else if (m_hardFlow) {
        // Reached only when hardware flow was active; switching it off under XON/XOFF leaves that
        // mode alone.
        setHandShake(hsNenhum);
    }
}

// Switching on replaces any hardware mode; switching off clears the handshake only if it was
// XON/XOFF.
void TDispositivoSerial::setSoftFlow(bool on)
{
    if (on)
        setHandShake(hsXonXoff);
    else if (m_softFlow)
        setHandShake(hsNenhum);
}

QString TDispositivoSerial::ParamsString() const
{
    platform::TDAZuPosParamsSerial p;
    p.baud = Baud;
    p.dataBits = DataBits;
    p.paridade = kParidades[Parity];
    p.stopBits = QString::fromLatin1(kStops[Stop]);
    p.handshake = QString::fromLatin1(kHandShakes[m_handShake]);
    return p.Texto();
}

// Overwrites the settings from a parsed text by looking up each value's position in the tables.
// Porta is not part of the text and stays as it is.
void TDispositivoSerial::setParamsString(const QString &texto)
{
    const platform::TDAZuPosParamsSerial p = platform::TDAZuPosParamsSerial::Ler(texto);
    Baud = p.baud;
    DataBits = p.dataBits;
    for (int i = 0; i < 5; ++i)
        if (p.paridade == kParidades[i])
            Parity = static_cast<Paridade>(i);
    // Stop bits and handshake start from a default, so a text that matches no table entry leaves
    // one stop bit and no handshake.
    Stop = s1;
    for (int i = 0; i < 3; ++i)
        if (p.stopBits == QLatin1String(kStops[i]) || (i == 1 && p.stopBits == QLatin1String("1,5")))
            Stop = static_cast<StopBits>(i);
    setHandShake(hsNenhum);
    for (int i = 0; i < 4; ++i)
        if (p.handshake == QLatin1String(kHandShakes[i]))
            setHandShake(static_cast<HandShake>(i));
}

TfrConfiguraSerial::TfrConfiguraSerial(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frConfiguraSerial"));
    setWindowTitle(QStringLiteral("Porta Serial"));

    auto combo = [this](const char *nome, const QStringList &itens) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(nome));
        c->addItems(itens);
        return c;
    };
    QStringList portas;
    for (int i = 1; i <= 9; ++i)
        portas << QStringLiteral("COM%1").arg(i);
    cmbPortaSerial = combo("cmbPortaSerial", portas);
    // Editable, so a port outside COM1 to COM9 can be typed; this is why its handler reads the
    // text and not the index.
    cmbPortaSerial->setEditable(true);
    QStringList velocidades;
    for (int v : TDispositivoSerial::Velocidades())
        velocidades << QString::number(v);
    cmbBaudRate = combo("cmbBaudRate", velocidades);
    cmbDataBits = combo("cmbDataBits", {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")});
    // The item order of this combo and the next two must match the enums, because the handlers
    // cast the index directly.
    cmbParity = combo("cmbParity", {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                                    QStringLiteral("Mark"), QStringLiteral("Space")});
    cmbStopBits = combo("cmbStopBits", {QStringLiteral("1"), QStringLiteral("1,5"), QStringLiteral("2")});
    cmbHandShaking = combo("cmbHandShaking", {QStringLiteral("Nenhum"), QStringLiteral("XON/XOFF"),
                                              QStringLiteral("RTS/CTS"), QStringLiteral("DTR/DSR")});
    chHardFlow = new QCheckBox(QStringLiteral("Hard Flow"), this);
    chHardFlow->setObjectName(QStringLiteral("chHardFlow"));
    chSoftFlow = new QCheckBox(QStringLiteral("Soft Flow"), this);
    chSoftFlow->setObjectName(QStringLiteral("chSoftFlow"));
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Porta"), cmbPortaSerial);
    form->addRow(QStringLiteral("Baud Rate"), cmbBaudRate);
    form->addRow(QStringLiteral("Data Bits"), cmbDataBits);
    form->addRow(QStringLiteral("Parity"), cmbParity);
    form->addRow(QStringLiteral("Stop Bits"), cmbStopBits);
    form->addRow(QStringLiteral("Handshaking"), cmbHandShaking);
    auto *fluxo = new QHBoxLayout;
    fluxo->addWidget(chHardFlow);
    fluxo->addWidget(chSoftFlow);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btOk);
    botoes->addWidget(btCancelar);
    auto *raiz = new QVBoxLayout(this);
    raiz->addLayout(form);
    raiz->addLayout(fluxo);
    raiz->addLayout(botoes);

    // Connects a combo to its handler but ignores index changes made while the code itself is
    // filling the controls.
    const auto liga = [this](QComboBox *c, void (TfrConfiguraSerial::*h)()) {
        connect(c, &QComboBox::currentIndexChanged, this, [this, h] {
            if (!m_mostrando)
                core::guarded([&] { (this->*h)(); });
        });
    };
    liga(cmbBaudRate, &TfrConfiguraSerial::cmbBaudRateChange);
    liga(cmbDataBits, &TfrConfiguraSerial::cmbDataBitsChange);
    liga(cmbParity, &TfrConfiguraSerial::cmbParityChange);
    liga(cmbStopBits, &TfrConfiguraSerial::cmbStopBitsChange);
    liga(cmbHandShaking, &TfrConfiguraSerial::cmbHandShakingChange);
    core::conecta(cmbPortaSerial, &QComboBox::currentTextChanged, this, [this] {
        if (!m_mostrando)
            cmbPortaSerialChange();
    });
    core::conecta(chHardFlow, this, &TfrConfiguraSerial::chHardFlowClick);
    core::conecta(chSoftFlow, this, &TfrConfiguraSerial::chSoftFlowClick);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Reloads the controls from Device before the base class handles the event.
void TfrConfiguraSerial::showEvent(QShowEvent *ev)
{
    FormShow();
    QDialog::showEvent(ev);
}

void TfrConfiguraSerial::FormShow()
{
    m_mostrando = true;
    cmbPortaSerial->setCurrentText(Device.Porta);
    // A speed missing from the list gives index -1, which leaves the combo with no selection and
    // Device.Baud untouched.
    cmbBaudRate->setCurrentIndex(TDispositivoSerial::Velocidades().indexOf(Device.Baud));
    // The items start at 5 bits, so 8 data bits select index 3.
    cmbDataBits->setCurrentIndex(Device.DataBits - 5);
    cmbParity->setCurrentIndex(Device.Parity);
    cmbStopBits->setCurrentIndex(Device.Stop);
    m_mostrando = false;
    // Comes last because mostraFluxo clears m_mostrando itself when it ends.
    mostraFluxo();
}

// Redraws the three flow controls from Device, with the flag raised so that the handshake combo
// does not call its handler again.
void TfrConfiguraSerial::mostraFluxo()
{
    m_mostrando = true;
    cmbHandShaking->setCurrentIndex(Device.handShake());
    chHardFlow->setChecked(Device.hardFlow());
    chSoftFlow->setChecked(Device.softFlow());
    m_mostrando = false;
}

void TfrConfiguraSerial::cmbPortaSerialChange()
{
    Device.Porta = cmbPortaSerial->currentText();
}

void TfrConfiguraSerial::cmbBaudRateChange()
{
    const int i = cmbBaudRate->currentIndex();
    if (i >= 0)
        Device.Baud = TDispositivoSerial::Velocidades().at(i);
}

void TfrConfiguraSerial::cmbDataBitsChange()
{
    if (cmbDataBits->currentIndex() >= 0)
        Device.DataBits = cmbDataBits->currentIndex() + 5;
}

void TfrConfiguraSerial::cmbParityChange()
{
    if (cmbParity->currentIndex() >= 0)
        Device.Parity = static_cast<TDispositivoSerial::Paridade>(cmbParity->currentIndex());
}

void TfrConfiguraSerial::cmbStopBitsChange()
{
    if (cmbStopBits->currentIndex() >= 0)
        Device.Stop = static_cast<TDispositivoSerial::StopBits>(cmbStopBits->currentIndex());
}

void TfrConfiguraSerial::cmbHandShakingChange()
{
    if (cmbHandShaking->currentIndex() >= 0)
        Device.setHandShake(static_cast<TDispositivoSerial::HandShake>(cmbHandShaking->currentIndex()));
    // Brings both check boxes in line with the new mode: choosing DTR/DSR ticks Hard Flow and
    // clears Soft Flow.
    mostraFluxo();
}

void TfrConfiguraSerial::chHardFlowClick()
{
    // With XON/XOFF active, ticking this box moves the device to RTS/CTS, and the redraw then
    // unticks Soft Flow.
    Device.setHardFlow(chHardFlow->isChecked());
    mostraFluxo();
}

void TfrConfiguraSerial::chSoftFlowClick()
{
    Device.setSoftFlow(chSoftFlow->isChecked());
    mostraFluxo();
}

} // namespace settings_print
