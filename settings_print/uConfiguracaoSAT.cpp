// The SAT page of the settings screen: the device operations and the extract printer test.
#include "settings_print/uConfiguracao.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/RegistroTelas.h"
#include "core/uFuncoes.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ControlesConfiguracao.h"
#include "settings_print/ServicosConfiguracao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace settings_print {

namespace {
// The state code of the activation.
constexpr int kUFAtivacao = 35;
} // namespace

// grSAT must already have a QFormLayout when this runs, because the static_cast is not checked at
// run time.
void TfrmConfiguracao::criaSAT()
{
    auto *form = static_cast<QFormLayout *>(grSAT->layout());
    // The buttons are Qt children of grSAT, which deletes them and hides them along with itself.
    auto botao = [this](const QString &legenda, const char *nome, void (TfrmConfiguracao::*h)()) {
        auto *b = new QPushButton(legenda, grSAT);
        b->setObjectName(QString::fromLatin1(nome));
        core::conecta(b, this, h);
        return b;
    };
    btAtivarSAT = botao(QStringLiteral("Ativar SAT"), "btAtivarSAT", &TfrmConfiguracao::btAtivarSATClick);
    btConsultarSAT = botao(QStringLiteral("Consultar SAT"), "btConsultarSAT", &TfrmConfiguracao::btConsultarSATClick);
    btAtualizacaoSW = botao(QStringLiteral("Atualizar SW Básico"), "btAtualizacaoSW", &TfrmConfiguracao::btAtualizacaoSWClick);
    btStatusOperacional =
        botao(QStringLiteral("Status Operacional"), "btStatusOperacional", &TfrmConfiguracao::btStatusOperacionalClick);
    btExtrairLog = botao(QStringLiteral("Extrair Log"), "btExtrairLog", &TfrmConfiguracao::btExtrairLogClick);
    btTesteFimAFim = botao(QStringLiteral("Teste Fim a Fim"), "btTesteFimAFim", &TfrmConfiguracao::btTesteFimAFimClick);
    btnTestaImpressaoExtrato =
        botao(QStringLiteral("Imprimir Extrato"), "btnTestaImpressaoExtrato", &TfrmConfiguracao::btnTestaImpressaoExtratoClick);
    // Both rows are created without a parent; addRow hands them to the form, which then owns them.
    auto *linha1 = new QHBoxLayout;
    auto *linha2 = new QHBoxLayout;
    for (QPushButton *b : {btAtivarSAT, btConsultarSAT, btAtualizacaoSW, btStatusOperacional})
        linha1->addWidget(b);
    for (QPushButton *b : {btExtrairLog, btTesteFimAFim, btnTestaImpressaoExtrato})
        linha2->addWidget(b);
    form->addRow(linha1);
    form->addRow(linha2);

    auto *utiliza = controle<QCheckBox>(QStringLiteral("ckUtilizaSAT"));
    // toggled also fires when code changes the check state, not just on a user's click. Setting
    // the state the box already has emits nothing, so this connection alone does not set the
    // initial visibility.
    connect(utiliza, &QCheckBox::toggled, this, [this] { core::guarded([this] { ckUtilizaSATClick(); }); });
}

void TfrmConfiguracao::ckUtilizaSATClick()
{
    grSAT->setVisible(controle<QCheckBox>(QStringLiteral("ckUtilizaSAT"))->isChecked());
}

// Each device operation calls this first and stops when it returns false; by then the user has
// seen the notice. The device in m_sat is kept between operations, but its settings are passed
// again each time, so the CNPJ, IE, IM and tax regime now in the fields are the ones used.
bool TfrmConfiguracao::AjustaSAT()
{
    ConfiguracaoSAT *cfg = configuracaoSAT();
    // The device is created only once its settings are available. If creation gives nothing, m_sat
    // stays empty and the next operation tries again.
    if (cfg && !m_sat)
        m_sat = criaDispositivoSAT();
    if (!cfg || !m_sat) {
        core::aviso(core::textoTelaIndisponivel());
        return false;
    }
    EmitenteSAT emitente;
    emitente.CNPJ = edCNPJ->text();
    emitente.IE = edIE->text();
    emitente.IM = edIM->text();
    // With no item selected, currentData returns an invalid QVariant, and crt goes out as an empty
    // string.
    const QVariant crt = cbRegimeTributario->currentData();
    emitente.crt = crt.isValid() ? crt.toString() : QString();
    // Index 0 or below gives false; index 1 or above gives true.
    const bool mfe = controle<TRadioGrupo>(QStringLiteral("rgTipoSisSAT"))->itemIndex() > 0;
    const DadosConfigSAT dados = cfg->lerDadosConfig();
    noSAT([&] { m_sat->ajusta(dados, mfe, emitente); });
    return true;
}

// Only the fields of the chosen mode are filled; the others keep the defaults of
// ImpressoraExtratoSAT. Values come from the configuration keys, not from this page's controls.
ImpressoraExtratoSAT TfrmConfiguracao::AjustaImpressoraExtrato(bool escpos) const
{
    ImpressoraExtratoSAT i;
    i.escpos = escpos;
    if (escpos) {
        i.porta = chaves::CAMIMPCAIXA.ler();
        i.larguraCodigoBarra = chaves::LARGURACODIGOBARRA.ler();
        i.colunas = chaves::COLUNAS.ler();
        i.modelo = chaves::MODELONAOFISCAL.ler();
        i.linhasEntreExtratos = chaves::LINHASENTREEXTRATOS.ler();
        i.espacoEntreLinhas = chaves::ESPACOENTRELINHAS.ler();
    } else {
        i.preview = chaves::EXIBIRPREVIEWEXTRATO.ler();
        i.largura = chaves::LARGURA.ler();
        i.margemTopo = chaves::MARGEMTOPO.ler();
        i.margemRodape = chaves::MARGEMRODAPE.ler();
        i.margemEsquerda = chaves::MARGEMESQUERDA.ler();
        i.margemDireita = chaves::MARGEMDIREITA.ler();
    }
    return i;
}

// Callers capture their locals by reference and read the result on the next line, so the call has
// to be finished when this returns.
void TfrmConfiguracao::noSAT(const std::function<void()> &chamada)
{
    ExecutaNoSAT(QStringLiteral("Comunicando com o aparelho SAT..."), windowTitle(), chamada);
}

void TfrmConfiguracao::mostraRespostaSAT(const QString &texto)
{
    core::dialogs().message({texto, QString(), core::MsgIcon::None}, this);
}

// Serves both the test button and the print button. Printing comes after the test on the same
// m_sat, because imprimirExtrato is given only the printer settings.
void TfrmConfiguracao::TesteFimAFimExtrato(bool Imprimir)
{
    if (!AjustaSAT())
        return;
    RespostaSAT r;
    noSAT([&] { r = m_sat->testeFimAFim(); });
    // Only code 9000 goes on; any other code shows the device's message and prints nothing.
    if (r.codigo != 9000) {
        mostraRespostaSAT(QStringLiteral("Erro:") + r.mensagem);
        return;
    }
    // When printing, a successful test shows no message of its own.
    if (Imprimir)
        m_sat->imprimirExtrato(AjustaImpressoraExtrato(chaves::SUPORTEESCPOS.ler()));
    else
        mostraRespostaSAT(r.mensagem);
}

// The call runs only after AjustaSAT has succeeded, so the lambdas passed here may use m_sat
// without testing it. The reply's message is shown whatever its code.
void TfrmConfiguracao::comandoSAT(const std::function<RespostaSAT()> &chamada)
{
    if (!AjustaSAT())
        return;
    RespostaSAT r;
    noSAT([&] { r = chamada(); });
    mostraRespostaSAT(r.mensagem);
}

void TfrmConfiguracao::btAtivarSATClick()
{
    // The text is copied before the call, so the work run by noSAT does not touch the edit field.
    const QString cnpj = edCNPJ->text();
    comandoSAT([&] { return m_sat->ativar(1, cnpj, kUFAtivacao); });
}

void TfrmConfiguracao::btConsultarSATClick()
{
    comandoSAT([&] { return m_sat->consultar(); });
}

void TfrmConfiguracao::btAtualizacaoSWClick()
{
    comandoSAT([&] { return m_sat->atualizarSoftware(); });
}

// Does not go through comandoSAT because the result is a StatusOperacionalSAT, with the reply
// inside it.
void TfrmConfiguracao::btStatusOperacionalClick()
{
    if (!AjustaSAT())
        return;
    StatusOperacionalSAT s;
    noSAT([&] { s = m_sat->statusOperacional(); });
    // A refused query has no status to list: its own message says why.
    if (s.resposta.codigo != 10000)
        mostraRespostaSAT(s.resposta.mensagem);
    else
        mostraRespostaSAT(RelatorioStatusSAT(s));
}

void TfrmConfiguracao::btExtrairLogClick()
{
    if (!AjustaSAT())
        return;
    // The path is the same each time, so each extraction targets the same file.
    const QString arquivo = core::appDir() + QStringLiteral("/logSAT.txt");
    RespostaSAT r;
    noSAT([&] { r = m_sat->extrairLogs(arquivo); });
    if (r.codigo != 15000) {
        mostraRespostaSAT(r.mensagem);
        return;
    }
    // With no viewer registered, the user gets the unavailable notice even though the extraction
    // succeeded.
    if (VisualizadorLogSAT *v = servicosConfiguracao().logSAT)
        v->mostra(arquivo);
    else
        core::aviso(core::textoTelaIndisponivel());
}

void TfrmConfiguracao::btTesteFimAFimClick()
{
    TesteFimAFimExtrato(false);
}

void TfrmConfiguracao::btnTestaImpressaoExtratoClick()
{
    TesteFimAFimExtrato(true);
}

} // namespace settings_print
