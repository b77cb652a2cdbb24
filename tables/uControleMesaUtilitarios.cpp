/*
 * Offers a panel of till utilities and a separate dialog that tests the scale. Most buttons only
 * open another screen by its class name, some passing a one-letter mode; the SAT query, the cash
 * drawer and the scale test are started from here directly. The panel holds its own SAT device for
 * its whole life, and the test dialog owns its scale object, whose readings come back through a
 * callback that fills the dialog's fields.
 */
#include "tables/uControleMesaUtilitarios.h"

#include "core/Dialogs.h"
#include "core/RegistroTelas.h"
#include "platform/Excecao.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoCupom.h"
#include "settings_print/ServicosSAT.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

TfrmControleMesaUtilitarios::TfrmControleMesaUtilitarios(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Utilitários"));
    auto *grade = new QGridLayout(pnPrincipal);
    int n = 0;
    // Creates a button, places it in the next cell of a three-column grid and connects its
    // handler. The counter n fixes the position: btGaveta is the seventh, so n is 6 and it lands
    // in row 2, column 0. Reordering the calls below therefore rearranges the panel.
    auto botao = [&](const char *nome, const QString &texto, void (TfrmControleMesaUtilitarios::*handler)()) {
        auto *b = new QPushButton(texto, pnPrincipal);
        b->setObjectName(QLatin1String(nome));
        b->setMinimumHeight(60);
        grade->addWidget(b, n / 3, n % 3);
        ++n;
        // A null handler means the caller connects the button itself, as btSair does with reject.
        if (handler)
            conecta(b, this, handler);
        return b;
    };
    using T = TfrmControleMesaUtilitarios;
    btConsultarSat = botao("btConsultarSat", QStringLiteral("Consultar aparelho sat"), &T::acConsultarSatExecute);
    btCancelarsat = botao("btCancelarsat", QStringLiteral("Cancelar cupom fiscal (SAT)"), &T::acCancelarsatExecute);
    btReimpressaosat = botao("btReimpressaosat", QStringLiteral("Reimpressão cupom fiscal (SAT)"), &T::acReimpressaosatExecute);
    btCancelarcupomnaofiscal =
        botao("btCancelarcupomnaofiscal", QStringLiteral("Cancelar cupom não fiscal"), &T::acCancelarcupomnaofiscalExecute);
    btReimpressaonaofiscal =
        botao("btReimpressaonaofiscal", QStringLiteral("Reimpressão cupom não fiscal"), &T::acReimpressaonaofiscalExecute);
    btImpressorafiscal = botao("btImpressorafiscal", QStringLiteral("Impressora fiscal (ECF)"), &T::acImpressorafiscalExecute);
    btGaveta = botao("btGaveta", QStringLiteral("Gaveta dinheiro"), &T::acGavetaExecute);
    btSuprimento = botao("btSuprimento", QStringLiteral("Suprimento (Entrada no caixa)"), &T::acSuprimentoExecute);
    btSangria = botao("btSangria", QStringLiteral("Sangria (Retirada de dinheiro)"), &T::acSangriaExecute);
    btBalanca = botao("btBalanca", QStringLiteral("Balança de checkout"), &T::acBalancaExecute);
    btSair = botao("btSair", QStringLiteral("Sair"), nullptr);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    // Both settings are read once here, so a change made while the panel is open shows only when
    // it is opened again.
    btGaveta->setEnabled(chaves::CKUTILIZAGAVETA.ler());
    btBalanca->setEnabled(chaves::CKUTILIZABALANCA.ler());
    // The panel's own device, prepared from the SAT settings; a set-up error leaves the query unavailable.
    guarded([this] { m_sat = settings_print::criaDispositivoSAT(); });
}

// Defined here because the header only forward-declares DispositivoSAT, and unique_ptr needs the
// complete type to delete it.
TfrmControleMesaUtilitarios::~TfrmControleMesaUtilitarios() = default;

// Opens a registered screen by class name with this panel as owner. The text is an optional mode
// for that screen; without it an empty string is passed.
void TfrmControleMesaUtilitarios::abreTela(const QString &classe, const QString &texto)
{
    ArgumentosTela args;
    args.owner = this;
    args.texto = texto;
    exibeTela(classe, args);
}

// Without a device, because its creation failed in the constructor, the user only gets the
// unavailable notice; no new attempt is made until the panel is reopened.
void TfrmControleMesaUtilitarios::acConsultarSatExecute()
{
    if (!m_sat) {
        informacao(textoTelaIndisponivel());
        return;
    }
    settings_print::RespostaSAT r;
    // The lambda fills r by reference and r is read right after the call, so the query has to be
    // finished by the time this returns.
    settings_print::ExecutaNoSAT(QStringLiteral("Consultando o aparelho SAT..."), windowTitle(), [&] { r = m_sat->consulta(); });
    MessageRequest req;
    req.text = r.mensagem;
    req.icon = MsgIcon::None;
    dialogs().message(req, this);
}

void TfrmControleMesaUtilitarios::acCancelarsatExecute()
{
    abreTela(QStringLiteral("TfrmConsVendaSAT"));
}

// Opens the same screen as the cancellation, with no mode to tell the two apart.
void TfrmControleMesaUtilitarios::acReimpressaosatExecute()
{
    abreTela(QStringLiteral("TfrmConsVendaSAT"));
}

// Shares its screen with the reprint below; the letter selects the task, "C" here and "I" there.
void TfrmControleMesaUtilitarios::acCancelarcupomnaofiscalExecute()
{
    abreTela(QStringLiteral("TfrmReimpressaoCupom"), QStringLiteral("C"));
}

void TfrmControleMesaUtilitarios::acReimpressaonaofiscalExecute()
{
    abreTela(QStringLiteral("TfrmReimpressaoCupom"), QStringLiteral("I"));
}

void TfrmControleMesaUtilitarios::acImpressorafiscalExecute()
{
    abreTela(QStringLiteral("TfrmPDVMenuFiscalECF"));
}

void TfrmControleMesaUtilitarios::acGavetaExecute()
{
    settings_print::AbrirGaveta(false);
}

// Supply and withdrawal also share one screen, told apart by "E" for money coming in and "S" for
// money going out.
void TfrmControleMesaUtilitarios::acSuprimentoExecute()
{
    abreTela(QStringLiteral("TfrmCaixaLancaMovimento"), QStringLiteral("E"));
}

void TfrmControleMesaUtilitarios::acSangriaExecute()
{
    abreTela(QStringLiteral("TfrmCaixaLancaMovimento"), QStringLiteral("S"));
}

// The dialog lives on the stack for the length of the modal run, so its destructor deactivates the
// scale as soon as the user leaves it.
void TfrmControleMesaUtilitarios::acBalancaExecute()
{
    TfrmControleMesaUtilitariosBalanca dlg(this);
    dialogs().exec(&dlg);
}

TfrmControleMesaUtilitariosBalanca::TfrmControleMesaUtilitariosBalanca(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Testar Balança"));
    auto *form = new QFormLayout(pnPrincipal);
    lbPesoLido = new QLabel(pnPrincipal);
    lbPesoLido->setObjectName(QStringLiteral("lbPesoLido"));
    lbResposta = new QLabel(pnPrincipal);
    lbResposta->setObjectName(QStringLiteral("lbResposta"));
    meMensagem = new QPlainTextEdit(pnPrincipal);
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    meMensagem->setReadOnly(true);
    form->addRow(QStringLiteral("Peso Lido:"), lbPesoLido);
    form->addRow(QStringLiteral("Resposta"), lbResposta);
    form->addRow(QStringLiteral("Mensagem"), meMensagem);
    btTestar = novoBotao("btTestar", QStringLiteral("Testar Leitura de Peso"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btTestar, this, &TfrmControleMesaUtilitariosBalanca::btTestarClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);

    // Configures the scale without activating it; that waits for the test button.
    settings_print::ConfiguraBalanca(balanca);
    m_timeOut = chaves::EDBALANCATIMEOUT.ler();
    // Receives each reading and turns it into the three texts on display. The current message text
    // is passed in too, so the new text can depend on what is already shown.
    balanca.OnLePeso = [this](Quantity peso, const QByteArray &resposta) {
        const settings_print::TextosTesteBalanca t =
            settings_print::TextosLeituraBalanca(peso, resposta, balanca.UltimoPesoLido(), meMensagem->toPlainText());
        lbPesoLido->setText(t.peso);
        lbResposta->setText(t.resposta);
        meMensagem->setPlainText(t.mensagem);
    };
}

// Deactivates the scale while the labels and the message box still exist, since the callback
// writes to them and Qt deletes child widgets only later, in the base destructor.
TfrmControleMesaUtilitariosBalanca::~TfrmControleMesaUtilitariosBalanca()
{
    silenciaControles(this);
    balanca.Desativar();
}

// Applies the lower limit to the stored setting: 1000 gives 2000, while 3000 stays 3000.
int TfrmControleMesaUtilitariosBalanca::timeOutLeitura() const
{
    return settings_print::TimeOutTesteUtilitarios(m_timeOut);
}

// Runs one full cycle of activate, read and deactivate, with the button disabled so that a second
// click cannot start another test meanwhile. The reading itself is shown by OnLePeso, not by this
// method.
void TfrmControleMesaUtilitariosBalanca::btTestarClick()
{
    btTestar->setEnabled(false);
    try {
        // An already active scale is deactivated first, so each test begins with a fresh
        // activation.
        if (balanca.Ativo())
            balanca.Desativar();
        balanca.Ativar();
        balanca.LePeso(timeOutLeitura());
        balanca.Desativar();
    } catch (const platform::EDAZuException &e) {
        // A failure can come after activation, so the scale is deactivated here as well, before
        // the message box holds up the handler.
        balanca.Desativar();
        erro(QStringLiteral("Erro ao executar o teste, verifique as configurações! Detalhes do erro:\r\n") + e.message(),
             QStringLiteral("Atenção"));
    }
    btTestar->setEnabled(true);
}

} // namespace tables
