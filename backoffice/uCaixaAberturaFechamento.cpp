/*
 * Opens or closes a cash session from one dialog, with a small second dialog to type the amounts
 * of a payment form. The constructor confirms the user, loads the company's rules and the current
 * session, and throws Abort when the operation cannot go on. The session id lives in RecProj(),
 * and AtualizaCaixaAtual reloads it at the points where it may have changed. When closing, the
 * totals in cdsMovimentosForma feed both the grid and the four amount boxes, and confirming reads
 * the boxes. The session is written first, then printed, and finaliza reloads the state and closes
 * the dialog.
 */
#include "backoffice/uCaixaAberturaFechamento.h"

#include "backoffice/RelatoriosCaixa.h"
#include "backoffice/uCaixaLancaMovimento.h"
#include "backoffice/uCaixaStatus.h"
#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "core/uLogin.h"
#include "core/uMenu.h"
#include "fiscal/EnvioNFCeContingencia.h"
#include "platform/reports/Output.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoCupom.h"
#include "settings_print/LayoutImpressoraPOS.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace backoffice {

using namespace core;

namespace {

const QString kCaixaAberto = QStringLiteral("O caixa já encontra-se aberto!");
const QString kCaixaJaFechado = QStringLiteral("Este caixa já foi fechado em outro terminal. Nada foi alterado.");

// The session's sales with a contingency NFC-e not yet sent, each once: those with an entry in it and those
// closed in it (a closing on an earlier session's advance leaves no entry here).
QVector<fiscal::LinhaNFCeContingencia> NFCeContingenciaPendentes(Connection &c, int id_caixa, int emp)
{
    // The two halves of the union may name the same sale, but it still comes back once because the
    // outer query reads venda and the union only feeds its "in" list. A missing access key is
    // returned as empty text.
    const Result r = c.exec(QStringLiteral("select v.ven_001, coalesce(v.ven_038, ''), v.sit_001 = 2 from venda v "
                                           "where v.emp_001 = :emp and v.tipofiscal = 'NFCE' and v.nfce_contingencia "
                                           "and not v.nfce_contingencia_enviada and v.ven_001 in (") +
                                vendasDaSessao() +
                                QStringLiteral(" union select ev.ven_001 from encerravenda ev where ev.id_caixa = :id_caixa "
                                               "and ev.emp_001 = :emp) order by v.ven_001"),
                            parametrosSessao(id_caixa, emp));
    QVector<fiscal::LinhaNFCeContingencia> linhas;
    for (int i = 0; i < r.rowCount(); ++i) {
        fiscal::LinhaNFCeContingencia l;
        l.id_venda = r.field(i, 0).asInt();
        l.chave_acesso = r.field(i, 1).asString();
        // Situation 2 of the sale is passed on as cancelled, so the sending routine receives
        // cancelled sales too, marked as such.
        l.sat_cancelado = r.field(i, 2).asBool();
        l.status_envio_sefaz = 3;
        linhas.append(l);
    }
    return linhas;
}

} // namespace

// ---- TfrmCaixaDigitaValor ----

TfrmCaixaDigitaValor::TfrmCaixaDigitaValor(QWidget *owner, const QString &descricao_forma) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Informe os valores"));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    lbForma = new QLabel(descricao_forma, pnPrincipal);
    lbValorAcumulado = new QLabel(QStringLiteral("Valor Acumulado: R$ 0,00"), pnPrincipal);
    // The form's description names the field. When it is blank, "Valor" is used so that the field
    // still has a name.
    edValor = new CampoNumero(pnPrincipal, descricao_forma.trimmed().isEmpty() ? QStringLiteral("Valor") : descricao_forma.trimmed());
    edValor->setAceitaVazio(true);
    edValor->setText(QStringLiteral("0,00"));
    edValor->setObjectName(QStringLiteral("edValor"));
    raiz->addWidget(lbForma);
    raiz->addWidget(edValor);
    raiz->addWidget(lbValorAcumulado);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    // In a QDialog, Enter can press an auto-default button. With that off, Enter in the amount box
    // adds the amount and does not also confirm the dialog.
    btConfirma->setAutoDefault(false);
    btCancelar->setAutoDefault(false);
    // Enter adds an amount in this dialog, so it must not be taken as a move to the next field.
    teclas()->enterComoTab = false;
    connect(edValor, &QLineEdit::returnPressed, this, [this] { guarded([this] { edValorEnter(); }); });
    conecta(btConfirma, this, &TfrmCaixaDigitaValor::btConfirmaClick);
    conecta(btCancelar, this, &TfrmCaixaDigitaValor::btCancelarClick);
}

// Adds the typed amount to the running total, so several counts can be entered one after another:
// 50,00 then 20,00 gives 70,00. The box must go back to 0,00, because btConfirmaClick adds
// whatever it still holds and would count the last amount twice.
void TfrmCaixaDigitaValor::edValorEnter()
{
    valor_acumulado += edValor->valor();
    lbValorAcumulado->setText(QStringLiteral("Valor Acumulado: R$ ") + valor2(valor_acumulado));
    edValor->setText(QStringLiteral("0,00"));
    edValor->selectAll();
    btConfirma->setFocus();
}

void TfrmCaixaDigitaValor::btConfirmaClick()
{
    // An amount typed and not yet entered counts as if Enter had been pressed.
    valor_acumulado += edValor->valor();
    // The caller takes valor_acumulado when the result is 1. Cancelling returns 0, and the amounts
    // typed are ignored.
    done(1);
}

void TfrmCaixaDigitaValor::btCancelarClick() { done(0); }

// ---- TfrmCaixaAberturaFechamento ----

TfrmCaixaAberturaFechamento::TfrmCaixaAberturaFechamento(QWidget *owner, const QString &tipomovimento, int id_usuario_confirmado)
    : TfrmModelo(owner)
{
    Connection &c = conexao();
    // 1. Supervisor confirmation
    id_usuario_caixa = id_usuario_confirmado;
    // An id confirmed by the menu skips the password. With 0, ConfirmacaoSenha asks for it and
    // fills in the id of whoever confirmed, who may not be the logged-in user. Throwing from the
    // constructor means that no dialog comes into being.
    if (id_usuario_caixa == 0 && !ConfirmacaoSenha(QStringLiteral("b_acesso_abertura_caixa"), id_usuario_caixa))
        throw Abort();
    const Result u = c.exec(QStringLiteral("select usu_002 from usuarios where usu_001 = :id"),
                            Params{{QStringLiteral("id"), id_usuario_caixa}});
    nome_usuario_caixa = u.isEmpty() ? QString() : u.field(0, 0).asString();
    // 2. Company policy
    const Result e = c.exec(QStringLiteral("select coalesce(b_permite_fechamento_caixa_venda_aberta, false), "
                                           "b_permite_fechamento_caixa_outro_usuario, b_permite_fechamento_caixa_venda_pag_antecipado, "
                                           "b_buscar_valores_fechamento_caixa from empresas where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), RecProj().iEmp}});
    // If the company has no row, the four rules keep the values the members already have.
    if (!e.isEmpty()) {
        permite_venda_aberta = e.field(0, 0).asBool();
        permite_outro_usuario = e.field(0, 1).asBool();
        permite_pag_antecipado = e.field(0, 2).asBool();
        buscar_valores = e.field(0, 3).asBool();
    }
    // 3. The current session and the mode
    AtualizaCaixaAtual();
    // Upper case, so that the mode does not depend on how the caller wrote it.
    tmovimento = tipomovimento.toUpper();

    auto *raiz = new QHBoxLayout(pnPrincipal);
    auto *esquerda = new QVBoxLayout;
    lbTipoMovimentoCaixa = new QLabel(pnPrincipal);
    QFont f = lbTipoMovimentoCaixa->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lbTipoMovimentoCaixa->setFont(f);
    esquerda->addWidget(lbTipoMovimentoCaixa);
    auto *form = new QFormLayout;
    edUsuario = new QLineEdit(nome_usuario_caixa, pnPrincipal);
    edUsuario->setReadOnly(true);
    edUsuario->setFocusPolicy(Qt::NoFocus);
    edData = new QLineEdit(pnPrincipal);
    edData->setReadOnly(true);
    edData->setFocusPolicy(Qt::NoFocus);
    cbPeriodo = new QComboBox(pnPrincipal);
    cbPeriodo->addItems(nomesPeriodos());
    edValorDinheiro = new CampoNumero(pnPrincipal, QStringLiteral("Dinheiro"));
    edValorCartao = new CampoNumero(pnPrincipal, QStringLiteral("Cartão"));
    edValorCheque = new CampoNumero(pnPrincipal, QStringLiteral("Cheque"));
    edValorOutros = new CampoNumero(pnPrincipal, QStringLiteral("Outros"));
    // The event filter installed here is what lets a click in one of these boxes select its whole
    // text.
    for (CampoNumero *ed : {edValorDinheiro, edValorCartao, edValorCheque, edValorOutros}) {
        ed->setText(QStringLiteral("0,00"));
        ed->installEventFilter(this);
    }
    edObservacao = new QLineEdit(pnPrincipal);
    form->addRow(QStringLiteral("Usuário"), edUsuario);
    form->addRow(QStringLiteral("Data"), edData);
    form->addRow(QStringLiteral("Período"), cbPeriodo);
    form->addRow(QStringLiteral("Dinheiro"), edValorDinheiro);
    form->addRow(QStringLiteral("Cartão"), edValorCartao);
    form->addRow(QStringLiteral("Cheque"), edValorCheque);
    form->addRow(QStringLiteral("Outros"), edValorOutros);
    form->addRow(QStringLiteral("Observação"), edObservacao);
    esquerda->addLayout(form);
    grNumKeys = new QWidget(pnPrincipal);
    auto *teclado = new QGridLayout(grNumKeys);
    const QStringList teclasNumericas{QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                                      QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                                      QStringLiteral("3"), QStringLiteral("0"), QStringLiteral(","), QStringLiteral("Del"),
                                      QStringLiteral("LIMPAR"), QStringLiteral("ENTER")};
    for (int i = 0; i < teclasNumericas.size(); ++i) {
        auto *b = new QPushButton(teclasNumericas[i], grNumKeys);
        // The keypad buttons must not take the focus, because teclaNumerica sends the key to the
        // widget that has it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        const QString tecla = teclasNumericas[i];
        connect(b, &QPushButton::clicked, this, [this, tecla] { guarded([&] { teclaNumerica(tecla); }); });
        // Three keys to a row, in list order: "0" is item 9 and starts row 3, and "ENTER" is item
        // 13, in row 4, column 1.
        teclado->addWidget(b, i / 3, i % 3);
    }
    esquerda->addWidget(grNumKeys);
    raiz->addLayout(esquerda);
    dbgrd1 = new QTableWidget(0, 2, pnPrincipal);
    dbgrd1->setHorizontalHeaderLabels({QStringLiteral("Forma"), QStringLiteral("Total")});
    dbgrd1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgrd1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrd1->horizontalHeader()->setStretchLastSection(true);
    // A click edits the row only in the total column. A click on the form's name just selects the
    // row.
    connect(dbgrd1, &QTableWidget::cellClicked, this, [this](int linha, int coluna) {
        if (coluna == 1)
            guarded([&] { editaTotal(linha); });
    });
    raiz->addWidget(dbgrd1, 1);

    btEntradaMovimento = novoBotao("btEntradaMovimento", QStringLiteral("Entrada (Suprimento)"));
    btSaidaMovimento = novoBotao("btSaidaMovimento", QStringLiteral("Saída (Sangria)"));
    btAbrirGaveta = novoBotao("btAbrirGaveta", QStringLiteral("Abrir Gaveta"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    for (QPushButton *b : {btEntradaMovimento, btSaidaMovimento, btAbrirGaveta, btConfirma, btCancelar})
        b->setAutoDefault(false);
    conecta(btEntradaMovimento, this, &TfrmCaixaAberturaFechamento::btEntradaMovimentoClick);
    conecta(btSaidaMovimento, this, &TfrmCaixaAberturaFechamento::btSaidaMovimentoClick);
    conecta(btAbrirGaveta, this, &TfrmCaixaAberturaFechamento::btAbrirGavetaClick);
    conecta(btConfirma, this, &TfrmCaixaAberturaFechamento::btConfirmaClick);
    conecta(btCancelar, this, &TfrmCaixaAberturaFechamento::btCancelarClick);
    teclas()->enterComoTab = true;

    const QString semCaixa = QStringLiteral("Não existe caixa aberto para o usuário ") + RecProj().sUsuario + QStringLiteral("!");
    // Cash is the one amount typed directly. The other three are filled from the grid when closing
    // and stay at 0,00 when opening.
    for (CampoNumero *ed : {edValorCartao, edValorCheque, edValorOutros}) {
        ed->setEnabled(false);
        ed->setFocusPolicy(Qt::NoFocus);
    }
    if (fechamento()) {
        // 4. Closing
        setWindowTitle(QStringLiteral("FECHAMENTO DE CAIXA"));
        lbTipoMovimentoCaixa->setText(windowTitle());
        // Closing needs a current session, so an id of 0 ends here, before the queries that depend
        // on it.
        if (RecProj().iIDCaixa == 0) {
            informacao(semCaixa);
            throw Abort();
        }
        if (!permite_outro_usuario) {
            // A row comes back only if the session is still in situation 4 and was opened by the
            // user who confirmed, not by the one logged in. No row means that someone else opened
            // it.
            const Result proprio = c.exec(QStringLiteral("select 1 from caixa where id_caixa = :id_caixa and id_empresa = :emp "
                                                         "and id_situacao = 4 and id_usuario = :usuario"),
                                          Params{{QStringLiteral("id_caixa"), RecProj().iIDCaixa},
                                                 {QStringLiteral("emp"), RecProj().iEmp},
                                                 {QStringLiteral("usuario"), id_usuario_caixa}});
            if (proprio.isEmpty()) {
                informacao(QStringLiteral("Não é possível fechar o caixa, somente o usuário de abertura tem permissão para "
                                          "fechar!\r\nUsuário de abertura: %1")
                               .arg(RecProj().sUsuarioCaixa));
                throw Abort();
            }
        }
        // Empty sales are removed before the open ones are looked for. In the opposite order, a
        // sale with nothing in it could stop the closing.
        ExcluiVendasVazias(c, RecProj().iEmp);
        const QString bloqueio = MensagemVendasAbertas(c, RecProj().iEmp, permite_venda_aberta, permite_pag_antecipado);
        if (!bloqueio.isEmpty()) {
            informacao(bloqueio);
            throw Abort();
        }
        // Loaded last, once nothing more can refuse the closing.
        CarregaMovimentos();
    } else {
        // 5. Opening
        setWindowTitle(QStringLiteral("ABERTURA DE CAIXA"));
        lbTipoMovimentoCaixa->setText(windowTitle());
        btEntradaMovimento->hide();
        btSaidaMovimento->hide();
        dbgrd1->hide();
        if (RecProj().iIDCaixa > 0) {
            informacao(kCaixaAberto);
            throw Abort();
        }
        // The test above looks at the session loaded in RecProj(). This one looks for a session
        // that the confirmed user holds, and names the terminal where it is open.
        const QString terminal = TerminalCaixaAbertoDoUsuario(c, RecProj().iEmp, id_usuario_caixa);
        if (!terminal.isEmpty()) {
            informacao(QStringLiteral("O usuário já possui um caixa aberto no terminal %1 !").arg(terminal.trimmed()));
            throw Abort();
        }
    }
    // 6. Moment and period
    const QDateTime agoraTerminal = agora();
    edData->setText(agoraTerminal.toString(QStringLiteral("dd/MM/yyyy hh:mm")));
    cbPeriodo->setCurrentIndex(periodoPorHora(agoraTerminal.time().hour()));
    // 7. Printer, drawer and e-mail
    sCamImpCaixa = ImpressoraCaixa();
    btAbrirGaveta->setVisible(settings_print::chaves::CKUTILIZAGAVETA.ler());
    bFechamentoCaixaEmail = settings_print::chaves::CKFECHAMENTOCAIXAEMAIL.ler();
    sEmailFechamentoCaixa = settings_print::chaves::EDEMAILFECHAMENTOCAIXA.ler();
}

void TfrmCaixaAberturaFechamento::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edValorDinheiro->setFocus();
}

// Works on the release because the press places the cursor and would undo a selection made
// earlier. The event still goes on to the base class, so the box handles the click as usual.
bool TfrmCaixaAberturaFechamento::eventFilter(QObject *obj, QEvent *ev)
{
    // A click in an amount box selects its whole text.
    if (ev->type() == QEvent::MouseButtonRelease)
        if (auto *ed = qobject_cast<QLineEdit *>(obj))
            ed->selectAll();
    return TfrmModelo::eventFilter(obj, ev);
}

// The order cash, card, cheque, others has to match the members of ValoresInformados, since the
// values are given by position.
ValoresInformados TfrmCaixaAberturaFechamento::valoresDigitados() const
{
    return {edValorDinheiro->valor(), edValorCartao->valor(), edValorCheque->valor(), edValorOutros->valor()};
}

// Reads the totals by payment form again and refreshes grid and boxes. The rows are replaced, so a
// total typed over one of them through editaTotal gives way to the value read.
void TfrmCaixaAberturaFechamento::CarregaMovimentos()
{
    cdsMovimentosForma = MovimentosForma(conexao(), RecProj().iIDCaixa, RecProj().iEmp, buscar_valores);
    preencheGrade();
    CarregaValoresMovimento();
}

// Grid row i shows element i of cdsMovimentosForma, and editaTotal relies on that match. setItem
// deletes the item it replaces, so refilling does not leak. The selected row is restored if it
// still exists.
void TfrmCaixaAberturaFechamento::preencheGrade()
{
    const int atual = dbgrd1->currentRow();
    dbgrd1->setRowCount(cdsMovimentosForma.size());
    for (int i = 0; i < cdsMovimentosForma.size(); ++i) {
        dbgrd1->setItem(i, 0, new QTableWidgetItem(cdsMovimentosForma[i].desc_forma));
        auto *t = new QTableWidgetItem(QStringLiteral("R$ ") + cdsMovimentosForma[i].total_forma.toBr(2, true));
        t->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        dbgrd1->setItem(i, 1, t);
    }
    if (atual >= 0 && atual < dbgrd1->rowCount())
        dbgrd1->setCurrentCell(atual, 0);
}

// Adds the forms up into the four boxes. Cash is overwritten too, so an amount typed there lasts
// until the next reload or edit in the grid.
void TfrmCaixaAberturaFechamento::CarregaValoresMovimento()
{
    const ValoresInformados v = SomaPorCodigo(cdsMovimentosForma);
    edValorCartao->setValor(v.cartao);
    edValorCheque->setValor(v.cheque);
    edValorOutros->setValor(v.outros);
    edValorDinheiro->setValor(v.dinheiro);
}

// The amount typed replaces the form's total and is not added to it: on a row showing R$ 80,00,
// entering 50,00 and 20,00 leaves 70,00. Cancelling changes nothing. Grid and boxes are then
// rebuilt from the same list, so they agree.
void TfrmCaixaAberturaFechamento::editaTotal(int linha)
{
    if (linha < 0 || linha >= cdsMovimentosForma.size())
        return;
    TfrmCaixaDigitaValor dlg(this, cdsMovimentosForma[linha].desc_forma);
    if (dialogs().exec(&dlg) != 1)
        return;
    cdsMovimentosForma[linha].total_forma = dlg.valor_acumulado;
    preencheGrade();
    CarregaValoresMovimento();
}

// Turns a keypad button into a key press for the field in use, so the field applies the same rules
// as to the real keyboard.
void TfrmCaixaAberturaFechamento::teclaNumerica(const QString &tecla)
{
    QWidget *alvo = QApplication::focusWidget();
    // If the focus is in another window, or nowhere, the key goes to the widget that last had it
    // in this dialog.
    if (!alvo || alvo->window() != this)
        alvo = focusWidget();
    if (!alvo)
        return;
    if (tecla == QLatin1String("LIMPAR")) {
        // Clearing bypasses the key events, so the disabled and read-only states have to be
        // checked here.
        if (auto *ed = qobject_cast<QLineEdit *>(alvo); ed && ed->isEnabled() && !ed->isReadOnly())
            ed->clear();
        return;
    }
    int tecla_qt = 0;
    QString texto;
    if (tecla == QLatin1String("Del")) {
        // "Del" acts as Backspace: it removes the character before the cursor, which is the one
        // just typed.
        tecla_qt = Qt::Key_Backspace;
    } else if (tecla == QLatin1String("ENTER")) {
        tecla_qt = Qt::Key_Return;
    } else if (tecla == QLatin1String(",")) {
        tecla_qt = Qt::Key_Comma;
        texto = tecla;
    } else {
        // Qt's digit keys have consecutive codes, so "7" becomes Key_0 + 7, which is Key_7.
        tecla_qt = Qt::Key_0 + tecla.toInt();
        texto = tecla;
    }
    const Qt::KeyboardModifiers mod = tecla == QLatin1String(",") ? Qt::KeypadModifier : Qt::NoModifier;
    // sendEvent delivers at once and does not take ownership, so both events can live on the
    // stack.
    QKeyEvent press(QEvent::KeyPress, tecla_qt, mod, texto);
    QKeyEvent release(QEvent::KeyRelease, tecla_qt, mod, texto);
    QApplication::sendEvent(alvo, &press);
    QApplication::sendEvent(alvo, &release);
}

void TfrmCaixaAberturaFechamento::btAbrirGavetaClick()
{
    settings_print::AbrirGaveta(false);
}

// Opens the entry ("E") or exit ("S") dialog. Result 1 means that a movement was recorded, and the
// totals are read again to include it.
void TfrmCaixaAberturaFechamento::movimento(const QString &tipo)
{
    TfrmCaixaLancaMovimento dlg(this, tipo);
    if (dialogs().exec(&dlg) == 1)
        CarregaMovimentos();
}

void TfrmCaixaAberturaFechamento::btEntradaMovimentoClick() { movimento(QStringLiteral("E")); }

void TfrmCaixaAberturaFechamento::btSaidaMovimentoClick() { movimento(QStringLiteral("S")); }

void TfrmCaixaAberturaFechamento::btCancelarClick() { done(0); }

void TfrmCaixaAberturaFechamento::btConfirmaClick()
{
    Connection &c = conexao();
    const ValoresInformados v = valoresDigitados();
    if (!fechamento()) {
        // Checked again because a session may have been opened elsewhere while this dialog was
        // waiting.
        AtualizaCaixaAtual();
        if (RecProj().iIDCaixa > 0) {
            informacao(kCaixaAberto);
            throw Abort();
        }
        AberturaCaixa a;
        a.emp = RecProj().iEmp;
        a.id_usuario = id_usuario_caixa;
        // An opening records cash alone as its initial value.
        a.valor_inicial = v.dinheiro;
        a.periodo = cbPeriodo->currentIndex();
        a.terminal = NomeDoTerminal();
        a.observacao = edObservacao->text();
        AbreCaixa(c, a);
        // Loads the id of the session just created. imprime reads it from RecProj() and would
        // otherwise print without the new session's data.
        AtualizaCaixaAtual();
        if (settings_print::chaves::CKUTILIZAGAVETA.ler())
            settings_print::AbrirGaveta(false);
        imprime(QStringLiteral("ABERTURA DE CAIXA"));
        finaliza();
        return;
    }
    const int id_caixa = RecProj().iIDCaixa;
    // Contingency NFC-e still to be sent.
    const QVector<fiscal::LinhaNFCeContingencia> pendentes = NFCeContingenciaPendentes(c, id_caixa, RecProj().iEmp);
    // Answering no leaves the notes pending and the closing goes on. If the sending fails, a
    // second question decides, and a no there aborts before FechaCaixa, with the session still
    // open.
    if (!pendentes.isEmpty() && pergunta(QStringLiteral("Deseja enviar Notas em Contigencia para SEFAZ ?"), QStringLiteral("Atenção"))) {
        int tentadas = 0;
        if (!fiscal::EnviaNFCeContingencia(pendentes, tentadas) &&
            !pergunta(QStringLiteral("Houve problemas ao enviar as NFCe's  em contingência! Gostaria de continuar com  o "
                                            "fechamento do caixa mesmo assim?"),
                      QStringLiteral("Atenção")))
            throw Abort();
    }
    // False means that another terminal closed the session first. The dialog then ends with 0 and
    // the menu's status is refreshed, with no printing and no e-mail.
    if (!FechaCaixa(c, RecProj().iEmp, id_caixa, v, cbPeriodo->currentIndex(), id_usuario_caixa)) {
        informacao(kCaixaJaFechado);
        AtualizaCaixaAtual();
        done(0);
        if (TfrmMenu *menu = frmMenu())
            menu->tmStatusTimer();
        return;
    }
    if (bFechamentoCaixaEmail && !sEmailFechamentoCaixa.trimmed().isEmpty()) {
        // The status screen is built but not shown. It is used to find the session and export its
        // report as a PDF.
        TfrmCaixaStatus status(this, false);
        const Result abertura = c.exec(QStringLiteral("select data_abertura from caixa where id_caixa = :id_caixa and id_empresa = :emp"),
                                       parametrosSessao(id_caixa, RecProj().iEmp));
        // The day on which the session was opened, not today: one opened on the 16th and closed
        // after midnight is listed under the 16th.
        const QDate dia = abertura.field(0, 0).asDateTime().date();
        // Every session of the day is listed, so the one being closed is there whatever the user may see.
        status.todos_caixas = true;
        status.dtpDataInicial->setDate(dia);
        status.dtpDataFinal->setDate(dia);
        status.FiltraCaixaData();
        // The report is exported from the row selected here, so without a match nothing is
        // exported or sent.
        if (status.posicionaCaixa(id_caixa)) {
            const QString arquivo = ArquivoPdfCaixa(dia, id_caixa);
            status.ExportaRepCaixa(arquivo);
            EnviaEmailCaixa(sEmailFechamentoCaixa.trimmed(), arquivo);
        }
    }
    // Printing comes before finaliza because imprime reads the session id from RecProj(), which
    // finaliza reloads.
    imprime(QStringLiteral("FECHAMENTO DE CAIXA"));
    finaliza();
}

void TfrmCaixaAberturaFechamento::imprime(const QString &titulo)
{
    const int id_caixa = RecProj().iIDCaixa;
    // The left joins keep the session's row even when a user is missing. On opening there is no
    // closing user yet, and the name comes back empty.
    const Result r = conexao().exec(QStringLiteral("select c.data_abertura, c.hora_abertura, coalesce(ua.usu_002, ''), "
                                                   "coalesce(uf.usu_002, '') from caixa c "
                                                   "left join usuarios ua on ua.usu_001 = c.id_usuario "
                                                   "left join usuarios uf on uf.usu_001 = c.id_usuario_fechamento "
                                                   "where c.id_caixa = :id_caixa and c.id_empresa = :emp"),
                                    parametrosSessao(id_caixa, RecProj().iEmp));
    ImpressaoAberturaFechamento d;
    d.titulo = titulo;
    if (!r.isEmpty()) {
        // Date and time are stored in separate columns and are joined here into one moment.
        d.abertura = QDateTime(r.field(0, 0).asDateTime().date(), r.field(0, 1).asTime());
        d.usuarioAbertura = r.field(0, 2).asString();
        d.usuarioFechamento = r.field(0, 3).asString();
    }
    d.terminal = NomeDoTerminal();
    d.valores = valoresDigitados();
    d.observacao = edObservacao->text();
    d.fechamento = fechamento();
    if (d.fechamento)
        d.totalizador = TotalizadorFormaPag(conexao(), id_caixa, RecProj().iEmp);
    d.agora = agora();
    // In this mode the text goes straight to the cashier printer, and the preview below is
    // skipped.
    if (settings_print::chaves::CXMODOIMPCAIXA.ler() == settings_print::mdEscPos) {
        ImprimeTextoCaixa(TextoAberturaFechamento(d));
        return;
    }
    // Declared before the report, which receives it by reference. Locals are destroyed in reverse
    // order, so the data outlives the report that reads it.
    reports::MemTable dados;
    auto rep = RepCaixaAberturaFechamento(d, dados);
    reports::PreviewOptions o;
    o.title = titulo;
    o.job.printerName = sCamImpCaixa;
    o.job.title = titulo;
    o.job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
    reports::showPreview(rep->prepare(), o);
}

// Common end of a successful opening or closing. The session is reloaded before the menu refreshes
// its status, so the menu works from the new state. There may be no menu, hence the test.
void TfrmCaixaAberturaFechamento::finaliza()
{
    AtualizaCaixaAtual();
    done(1);
    if (TfrmMenu *menu = frmMenu())
        menu->tmStatusTimer();
}

QDialog *criaCaixaAberturaFechamento(const ArgumentosTela &a)
{
    // Only this exact permission carries the user over. With any other the id is 0, and the
    // constructor asks for the password itself.
    const int confirmado = a.permissaoVerificada == QLatin1String("b_acesso_abertura_caixa") ? a.usuarioPermissao : 0;
    return new TfrmCaixaAberturaFechamento(a.owner, a.texto, confirmado);
}

} // namespace backoffice
