/*
 * Runs fiscal printer commands and the card terminal's administrative function from one menu. The
 * printer buttons go through executa, which obtains the printer from impressora(), activates it,
 * runs the command passed in as a function, deactivates it and only then reports an error. The
 * printer and the card terminal client are created on first use and kept until the dialog goes
 * away, so opening the menu touches neither. The card terminal action has its own error handling,
 * but shares the printer object, which its events need.
 */
#include "fiscal/uPDVMenuFiscalECF.h"

#include "core/Dialogs.h"
#include "core/uPadrao.h"
#include "fiscal/GerarECF.h"
#include "platform/Excecao.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace fiscal {

namespace ch = settings_print::chaves;

namespace {
const QString kErroProcedimento = QStringLiteral("Erro ao completar o procedimento:\r\n");
}

TfrmPDVMenuFiscalECF::TfrmPDVMenuFiscalECF(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPDVMenuFiscalECF"));
    setWindowTitle(QStringLiteral("Menu Fiscal - ECF"));
    m_tipoTEF = ch::CBTEFGP.ler(1);
    m_configuracao = ConfiguracaoImpressoraFiscal();
    // Has to follow the assignment of the whole configuration above, which would otherwise
    // overwrite it.
    m_configuracao.BloqueiaMouseTeclado = ch::CKECFBLOQUEIAMOUSETECLADO.ler(false);

    auto *lay = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("Menu Fiscal - ECF"), this);
    titulo->setAlignment(Qt::AlignCenter);
    QFont f = titulo->font();
    f.setPointSize(14);
    f.setBold(true);
    titulo->setFont(f);
    lay->addWidget(titulo);

    auto *botoes = new QGridLayout;
    btnLeituraX = new QPushButton(QStringLiteral("Leitura X"), this);
    btnReducaoZ = new QPushButton(QStringLiteral("Redução Z"), this);
    btnLeituraMF = new QPushButton(QStringLiteral("Leitura MF"), this);
    btnLeituraMFS = new QPushButton(QStringLiteral("Leitura MFS"), this);
    btnAdmTEF = new QPushButton(QStringLiteral("Ações Administrativas TEF"), this);
    btnSair = new QPushButton(QStringLiteral("Sair"), this);
    botoes->addWidget(btnLeituraX, 0, 0);
    botoes->addWidget(btnReducaoZ, 0, 1);
    botoes->addWidget(btnLeituraMF, 1, 0);
    botoes->addWidget(btnLeituraMFS, 1, 1);
    botoes->addWidget(btnAdmTEF, 2, 0, 1, 2);
    lay->addLayout(botoes);

    auto *grupo = new QGroupBox(QStringLiteral("Intervalo para leitura de Memória Fiscal"), this);
    auto *g = new QGridLayout(grupo);
    rbData = new QRadioButton(QStringLiteral("Emissão por intervalo de data"), grupo);
    rbCOO = new QRadioButton(QStringLiteral("Emissão por intervalo de COO"), grupo);
    rbData->setChecked(true);
    const QDate hoje = QDate::currentDate();
    // The proposed period runs from the first of the current month to today: on 17 May it is 1 May
    // to 17 May.
    edDataDe = new QDateEdit(QDate(hoje.year(), hoje.month(), 1), grupo);
    edDataAte = new QDateEdit(hoje, grupo);
    edCOODe = new QSpinBox(grupo);
    edCOOAte = new QSpinBox(grupo);
    for (QSpinBox *s : {edCOODe, edCOOAte}) {
        // The range makes 1 the lowest counter that can be sent; both ends start there, so an
        // untouched form asks for counter 1 alone.
        s->setRange(1, 999999);
        s->setValue(1);
    }
    g->addWidget(rbData, 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("De:"), grupo), 1, 0);
    g->addWidget(edDataDe, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Até:"), grupo), 1, 2);
    g->addWidget(edDataAte, 1, 3);
    g->addWidget(rbCOO, 2, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("De:"), grupo), 3, 0);
    g->addWidget(edCOODe, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Até:"), grupo), 3, 2);
    g->addWidget(edCOOAte, 3, 3);
    lay->addWidget(grupo);
    lay->addWidget(btnSair);

    core::conecta(btnLeituraX, this, &TfrmPDVMenuFiscalECF::leituraX);
    core::conecta(btnReducaoZ, this, &TfrmPDVMenuFiscalECF::reducaoZ);
    core::conecta(btnLeituraMF, &QPushButton::clicked, this, [this] { leituraMemoria(false); });
    core::conecta(btnLeituraMFS, &QPushButton::clicked, this, [this] { leituraMemoria(true); });
    core::conecta(btnAdmTEF, this, &TfrmPDVMenuFiscalECF::acoesTEF);
    core::conecta(btnSair, &QPushButton::clicked, this, [this] { reject(); });
}

// The client is held by a shared pointer and may outlive the dialog, so its event handlers, which
// were tied to this dialog's printer, are removed here.
TfrmPDVMenuFiscalECF::~TfrmPDVMenuFiscalECF()
{
    if (DAZuTEFD1)
        DAZuTEFD1->eventos = {};
}

// Creates the printer on the first call and returns the same one afterwards. The member is set
// only after Configura returns, so a failed configuration leaves it empty and the next command
// tries again.
platform::FiscalPrinter &TfrmPDVMenuFiscalECF::impressora()
{
    if (!DAZuECF1) {
        std::shared_ptr<platform::FiscalPrinter> e = CriaImpressoraFiscal();
        e->Configura(m_configuracao);
        DAZuECF1 = e;
    }
    return *DAZuECF1;
}

void TfrmPDVMenuFiscalECF::executa(const std::function<void(platform::FiscalPrinter &)> &comando)
{
    platform::FiscalPrinter *e = nullptr;
    QString erro;
    try {
        e = &impressora();
        e->Ativar();
        comando(*e);
    } catch (const core::Abort &) {
        throw;
    } catch (const std::exception &ex) {
        erro = QString::fromUtf8(ex.what());
    }
    // e is null only when the printer could not be obtained. If Ativar failed, e is already set
    // and Desativar is still called.
    if (e) {
        try {
            e->Desativar();
        } catch (const std::exception &ex) {
            // The first error wins: when both the command and the deactivation fail, the command's
            // message is shown, because it is the cause the user needs.
            if (erro.isEmpty())
                erro = QString::fromUtf8(ex.what());
        }
    }
    // The message waits until after the deactivation, so the printer does not stay active while
    // the box is open.
    if (!erro.isEmpty())
        core::aviso(kErroProcedimento + erro);
}

void TfrmPDVMenuFiscalECF::leituraX()
{
    executa([](platform::FiscalPrinter &e) { e.LeituraX(); });
}

void TfrmPDVMenuFiscalECF::reducaoZ()
{
    // The state is read inside the command because the printer is active only there. When the
    // printer already requires the reduction, the || skips the question; otherwise a refusal
    // leaves without sending anything.
    executa([](platform::FiscalPrinter &e) {
        if (e.Estado() == platform::TDAZuECFEstado::estRequerZ ||
            core::pergunta(QStringLiteral("A Redução Z vai bloquear o ECF até o próximo dia útil. "
                                          "Confirma a geração da Redução Z?")))
            e.ReducaoZ();
    });
}

void TfrmPDVMenuFiscalECF::leituraMemoria(bool simplificada)
{
    // Capturing by reference is fine because executa runs the function before it returns. The
    // argument types pick the overload: two dates, or two integers for counters.
    executa([&](platform::FiscalPrinter &e) {
        if (rbData->isChecked())
            e.LeituraMemoriaFiscal(edDataDe->date(), edDataAte->date(), simplificada);
        else
            e.LeituraMemoriaFiscal(edCOODe->value(), edCOOAte->value(), simplificada);
    });
}

void TfrmPDVMenuFiscalECF::acoesTEF()
{
    try {
        if (!DAZuTEFD1) {
            DAZuTEFD1 = CriaClienteTEF();
            // Throwing here sends a missing client through the same message as any other failure
            // of this method.
            if (!DAZuTEFD1)
                throw platform::EDAZuException(QStringLiteral("Nenhum cliente TEF configurado neste terminal."));
            // The events are bound once, when the client is created, and receive the printer by
            // reference, so DAZuECF1 has to exist as long as they can fire.
            LigaEventosTEF(*DAZuTEFD1, impressora(), m_tipoTEF, true);
        }
        // Checked on each click, so the client is initialised the first time and again if it no
        // longer reports itself as initialised for this type.
        if (!DAZuTEFD1->Inicializado(m_tipoTEF))
            DAZuTEFD1->Inicializar(m_tipoTEF);
        DAZuTEFD1->ADM(m_tipoTEF);
    } catch (const core::Abort &) {
        throw;
    } catch (const std::exception &ex) {
        core::aviso(kErroProcedimento + QString::fromUtf8(ex.what()));
    }
}

} // namespace fiscal
