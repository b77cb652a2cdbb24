/*
 * Books one manual cash movement into the current session and prints its slip. The constructor
 * confirms the user, checks the session and fixes `retirada` from the mode letter; that flag then
 * decides which payment forms are listed, which categories are offered and which letters and
 * titles are used. btConfirmaClick checks the input, asks for a password again, stores the item
 * through InserirCaixaItem, prints it and closes the dialog with 1. Refusals throw Abort before
 * anything is stored.
 */
#include "backoffice/uCaixaLancaMovimento.h"

#include "backoffice/CaixaSessao.h"
#include "backoffice/RelatoriosCaixa.h"
#include "backoffice/uCaixaStatus.h"
#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uFuncoesCaixa.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoCupom.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace backoffice {

using namespace core;

namespace {

// The amount as a plain number text, without fixed decimals ("30", "30,5").
QString numeroSimples(Currency v)
{
    // The four fixed decimals guarantee a comma, and the comma stops the zero stripping. So 30,5
    // goes "30,5000" to "30,5", and 30 goes "30,0000" to "30," to "30" without losing its own
    // zero.
    QString t = v.toBr(4, false);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return t;
}

} // namespace

TfrmCaixaLancaMovimento::TfrmCaixaLancaMovimento(QWidget *owner, const QString &tipomovimento, int id_usuario_confirmado)
    : TfrmModelo(owner)
{
    // 1. Supervisor confirmation
    id_usuario_caixa = id_usuario_confirmado;
    // An id handed in by the caller short-circuits the prompt. Throwing here, ahead of any widget,
    // means the caller gets no dialog at all.
    if (id_usuario_caixa == 0 && !ConfirmacaoSenha(QStringLiteral("b_acesso_mov_caixa"), id_usuario_caixa))
        throw Abort();
    // 2. The current session
    VerificaCaixaAberto();

    // A lower-case "s" also counts as a withdrawal. This has to be set before the payment forms
    // are loaded, because the loop filters by it.
    retirada = tipomovimento.toUpper() == QLatin1String("S");
    auto *raiz = new QVBoxLayout(pnPrincipal);
    lbTipoMovimentoCaixa = new QLabel(pnPrincipal);
    QFont f = lbTipoMovimentoCaixa->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    lbTipoMovimentoCaixa->setFont(f);
    raiz->addWidget(lbTipoMovimentoCaixa);
    auto *tipos = new QHBoxLayout;
    rgTipoMovimento = new QButtonGroup(this);
    for (const QString &t : {QStringLiteral("SAÍDA"), QStringLiteral("ENTRADA")}) {
        auto *b = new QRadioButton(t, pnPrincipal);
        b->setEnabled(false);
        // size() is taken before the button joins the group, so "SAÍDA" gets id 0 and "ENTRADA" id
        // 1. The button(0) and button(1) calls below depend on this order.
        rgTipoMovimento->addButton(b, rgTipoMovimento->buttons().size());
        tipos->addWidget(b);
    }
    raiz->addLayout(tipos);
    auto *form = new QFormLayout;
    lbUsuario = new QLabel(pnPrincipal);
    lbData = new QLabel(pnPrincipal);
    cbFormapgto = new QComboBox(pnPrincipal);
    cbCategoria = new QComboBox(pnPrincipal);
    edValor = new CampoNumero(pnPrincipal, QStringLiteral("Valor"));
    edValor->setObjectName(QStringLiteral("edValor"));
    edValor->setText(QStringLiteral("0,00"));
    edObservacao = new QLineEdit(pnPrincipal);
    edObservacao->setMaxLength(500);
    form->addRow(QStringLiteral("Usuário"), lbUsuario);
    form->addRow(QStringLiteral("Data"), lbData);
    form->addRow(QStringLiteral("Forma de pagamento"), cbFormapgto);
    form->addRow(QStringLiteral("Categoria"), cbCategoria);
    form->addRow(QStringLiteral("Valor"), edValor);
    form->addRow(QStringLiteral("Observação"), edObservacao);
    raiz->addLayout(form);

    // 3 and 4. Kind, payment forms and categories
    const Result formas = conexao().exec(QStringLiteral("select for_001, for_002, sfi_codigo from formapgto where emp_001 = :emp "
                                                        "and sit_001 = 4 order by for_002"),
                                         Params{{QStringLiteral("emp"), RecProj().iEmp}});
    int primeiraDinheiro = -1; // the first cash form (fiscal code 1) of the list
    for (int i = 0; i < formas.rowCount(); ++i) {
        const bool dinheiro = formas.field(i, 2).asInt() == 1;
        // A withdrawal offers cash forms alone. Skipped rows make the combo positions differ from
        // the row numbers of the result, so `i` can't serve as a combo index.
        if (retirada && !dinheiro)
            continue;
        // count() before addItem is the position the new item will get. For a supply whose list is
        // card, then cash, the card takes 0 and this stores 1.
        if (dinheiro && primeiraDinheiro < 0)
            primeiraDinheiro = cbFormapgto->count();
        // The form's id travels as item data; btConfirmaClick reads it back from there and not
        // from the caption.
        cbFormapgto->addItem(formas.field(i, 1).asString(), formas.field(i, 0).asInt());
    }
    if (retirada) {
        setWindowTitle(QStringLiteral("MOVIMENTO DE CAIXA - RETIRADA"));
        rgTipoMovimento->button(0)->setChecked(true);
        cbCategoria->addItems({QStringLiteral("Retirada/Sangria"), QStringLiteral("Outro débito")});
        // Every listed form is cash here, so the first one will do. An empty list leaves -1, which
        // btConfirmaClick refuses.
        cbFormapgto->setCurrentIndex(cbFormapgto->count() > 0 ? 0 : -1);
    } else {
        setWindowTitle(QStringLiteral("MOVIMENTO DE CAIXA - SUPRIMENTO"));
        rgTipoMovimento->button(1)->setChecked(true);
        cbCategoria->addItems({QStringLiteral("Suprimento"), QStringLiteral("Outro crédito")});
        // Money put into the drawer: the cash form, whatever its id.
        cbFormapgto->setCurrentIndex(primeiraDinheiro >= 0 ? primeiraDinheiro : (cbFormapgto->count() > 0 ? 0 : -1));
    }
    lbTipoMovimentoCaixa->setText(windowTitle());
    // Position 0 is the main category of either mode. btConfirmaClick derives the stored letter
    // from the position, so the order of the two items matters.
    cbCategoria->setCurrentIndex(0);

    // 5. User and moment
    lbUsuario->setText(RecProj().sUsuario);
    lbData->setText(agora().toString(QStringLiteral("dd/MM/yyyy hh:mm")));

    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btAbrirGaveta = novoBotao("btAbrirGaveta", QStringLiteral("Abrir Gaveta"));
    conecta(btConfirma, this, &TfrmCaixaLancaMovimento::btConfirmaClick);
    conecta(btCancelar, this, &TfrmCaixaLancaMovimento::btCancelarClick);
    conecta(btAbrirGaveta, this, &TfrmCaixaLancaMovimento::btAbrirGavetaClick);
    teclas()->enterComoTab = true;

    // 6. Printer and drawer
    sCamImpCaixa = ImpressoraCaixa();
    btAbrirGaveta->setVisible(settings_print::chaves::CKUTILIZAGAVETA.ler());
}

void TfrmCaixaLancaMovimento::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edValor->setFocus();
}

void TfrmCaixaLancaMovimento::btConfirmaClick()
{
    const Currency valor = edValor->valor();
    // Zero and negative amounts are refused, since the direction of the movement is carried by
    // tipo_mov and not by a sign.
    if (valor <= Currency()) {
        informacao(QStringLiteral("Valor inválido!"));
        edValor->setFocus();
        throw Abort();
    }
    // An entry without its payment form would count in the balance and in no form of the closing.
    if (cbFormapgto->currentIndex() < 0 || cbFormapgto->currentData().toInt() <= 0) {
        // In withdrawal mode an empty list means that no active cash form exists, even if other
        // forms do; hence the separate message.
        if (cbFormapgto->count() == 0)
            aviso(retirada ? QStringLiteral("Não há forma de pagamento em dinheiro ativa para a retirada. Cadastre "
                                            "uma forma de pagamento com o tipo fiscal Dinheiro.")
                           : QStringLiteral("Não há forma de pagamento ativa. Cadastre uma forma de pagamento."));
        else
            aviso(QStringLiteral("Escolha a forma de pagamento."));
        cbFormapgto->setFocus();
        throw Abort();
    }
    // The password comes after the field checks, so nobody types it for input that would be
    // refused anyway.
    if (!ConfirmacaoSenhaSimples())
        throw Abort();
    const bool primeira = cbCategoria->currentIndex() <= 0;
    CaixaItem item;
    item.id_caixa = RecProj().iIDCaixa;
    item.id_formapgto = cbFormapgto->currentData().toInt();
    item.valor = valor;
    item.tipo_mov = retirada ? QStringLiteral("S") : QStringLiteral("E");
    // These letters have to be read together with tipo_mov: "S" there is a withdrawal, while "S"
    // here is a supply. The main withdrawal category is stored as S/R, another debit as S/D, a
    // supply as E/S and another credit as E/C.
    item.classificacao_mov = retirada ? (primeira ? QStringLiteral("R") : QStringLiteral("D"))
                                      : (primeira ? QStringLiteral("S") : QStringLiteral("C"));
    item.obs = edObservacao->text();
    // The item carries the user confirmed in the constructor; the slip below prints the name held
    // in RecProj.
    item.id_usuario = id_usuario_caixa;
    InserirCaixaItem(conexao(), sessaoAtual(), item);

    // Normalises the field to two decimals, because the slip takes its amount text from it: a
    // typed "30" is printed as "30,00".
    edValor->setText(valor.toBr(2, true));
    ImpressaoMovimento d;
    d.titulo = retirada ? QStringLiteral("RELATÓRIO DE RETIRADA DE CAIXA") : QStringLiteral("RELATÓRIO DE SUPRIMENTO DE CAIXA");
    d.usuario = RecProj().sUsuario;
    d.id_caixa = RecProj().iIDCaixa;
    // The session's opening date and time are kept in two fields, so the moment is put together
    // from the date of one and the time of the other.
    d.abertura = QDateTime(RecProj().dCaixaDataAbertura.date(), RecProj().dCaixaHoraAbertura.time());
    d.agora = agora();
    d.categoria = cbCategoria->currentText();
    d.valorTexto = edValor->text();
    d.observacao = edObservacao->text();
    if (settings_print::chaves::CXMODOIMPCAIXA.ler() == settings_print::mdEscPos) {
        ImprimeTextoCaixa(TextoMovimentoCaixa(d));
    } else {
        // The preview report gets the plain amount and the payment form as extra arguments; the
        // ESC/POS text above is built from `d` alone.
        auto rep = RepCaixaMovSuprRetirada(d, numeroSimples(valor), cbFormapgto->currentText());
        reports::PreviewOptions o;
        o.title = d.titulo;
        o.job.printerName = sCamImpCaixa;
        o.job.title = d.titulo;
        o.job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
        reports::showPreview(rep->prepare(), o);
    }
    informacao(QStringLiteral("Movimento de caixa inserido com sucesso!"));
    // 1 equals QDialog::Accepted and the 0 of btCancelarClick equals Rejected, so a caller can
    // tell from the exec() result whether a movement was booked.
    done(1);
}

void TfrmCaixaLancaMovimento::btCancelarClick()
{
    done(0);
}

void TfrmCaixaLancaMovimento::btAbrirGavetaClick()
{
    settings_print::AbrirGaveta(false);
}

QDialog *criaCaixaLancaMovimento(const ArgumentosTela &a)
{
    // A confirmation counts only if it was given for this same permission. Otherwise 0 is passed
    // on and the constructor asks for the password itself.
    const int confirmado = a.permissaoVerificada == QLatin1String("b_acesso_mov_caixa") ? a.usuarioPermissao : 0;
    return new TfrmCaixaLancaMovimento(a.owner, a.texto, confirmado);
}

} // namespace backoffice
