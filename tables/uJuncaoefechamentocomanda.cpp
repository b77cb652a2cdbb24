/*
 * Loads a main comanda, collects others beside it in memory, and then either works on the stored
 * sale or saves the join. venda_principal and cdsVendaitem are the shared state; the grid, the
 * totals and the enabled actions are rebuilt from them. With one comanda loaded, products can be
 * added, removed or transferred and the account closed. Once another is joined, only the account
 * text and saving remain, until saving moves everything into the main sale. Actions that change
 * the database finish by reading the sale again or by clearing the screen.
 */
#include "tables/uJuncaoefechamentocomanda.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/SessaoOperacao.h"
#include "core/TecladoTouch.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoCupom.h"
#include "settings_print/TfrmVisualizaRelatorioTexto.h"
#include "tables/PedidoTouch.h"
#include "tables/TransferenciaMesa.h"
#include "tables/VendaMesa.h"
#include "tables/uControleMesaItensAcoes.h"
#include "tables/uControleMesaFechamento.h"
#include "tables/uTransferenciaiten.h"
#include "tables/uVendaTouchInsercao.h"

#include <QAction>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

TfrmJuncaoefechamentocomanda::TfrmJuncaoefechamentocomanda(QWidget *owner) : TfrmModelo(owner)
{
    // Both checks come before any widget or setting, as either may abort the constructor.
    VerificaPermissaoAcesso(TemPermissao(conexao(), Permissao("b_acesso_venda_comanda"), RecProj().iUsuario));
    VerificaCaixaAberto();
    // The settings are read once, so a change made while the screen is open takes effect only when
    // it is opened again.
    b_taxa_adicional_comanda = chaves::TAXAADICIONALCOMANDA.ler();
    b_agrupar_itens_iguais = chaves::CKAGRUPARITENSIGUAISCOMANDA.ler();
    b_exige_senha_cancelamento_item_comanda = chaves::CKEXIGIRSENHACANCELAMENTOITENSCOMANDA.ler();
    mensagem_taxa_cupom = chaves::EDMENSAGEMTXSERVICOCOMANDA.ler();
    numero_colunas_impressora = settings_print::ColunasRelatorioTexto(QStringLiteral("CAIXA"));

    setWindowTitle(QStringLiteral("FECHAMENTO DE CONTAS - JUNÇÃO DE COMANDAS"));
    auto *raiz = new QHBoxLayout(pnPrincipal);
    auto *esquerda = new QVBoxLayout;
    auto *form = new QFormLayout;
    edComanda = new QLineEdit(pnPrincipal);
    edComanda->setObjectName(QStringLiteral("edComanda"));
    edComandaJuntar = new QLineEdit(pnPrincipal);
    edComandaJuntar->setObjectName(QStringLiteral("edComandaJuntar"));
    // The upper limit fits an int, so the toInt calls on these texts cannot overflow.
    for (QLineEdit *ed : {edComanda, edComandaJuntar})
        ed->setValidator(new QIntValidator(0, 999999999, ed));
    form->addRow(QStringLiteral("Comanda"), edComanda);
    form->addRow(QStringLiteral("Juntar comanda"), edComandaJuntar);
    esquerda->addLayout(form);
    esquerda->addWidget(new TecladoNumerico(pnPrincipal));
    auto *totais = new QFormLayout;
    lbProdutos = new QLabel(pnPrincipal);
    lbServicos = new QLabel(pnPrincipal);
    lbDescontos = new QLabel(pnPrincipal);
    lbTotal = new QLabel(pnPrincipal);
    totais->addRow(QStringLiteral("PRODUTOS:"), lbProdutos);
    totais->addRow(QStringLiteral("SERVIÇOS:"), lbServicos);
    totais->addRow(QStringLiteral("DESCONTOS:"), lbDescontos);
    totais->addRow(QStringLiteral("TOTAL:"), lbTotal);
    esquerda->addLayout(totais);
    esquerda->addStretch();
    raiz->addLayout(esquerda);
    // The ten columns must match the header labels and the order of the cols list in mostra.
    grdItens = new QTableWidget(0, 10, pnPrincipal);
    grdItens->setObjectName(QStringLiteral("grdItens"));
    grdItens->setHorizontalHeaderLabels({QStringLiteral("Comanda"), QStringLiteral("Código"), QStringLiteral("Produto"),
                                         QStringLiteral("Quantidade"), QStringLiteral("Valor Unit."), QStringLiteral("Desconto"),
                                         QStringLiteral("Acréscimo"), QStringLiteral("Valor Total"), QStringLiteral("Observações"),
                                         QStringLiteral("Garçom")});
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->verticalHeader()->hide();
    raiz->addWidget(grdItens, 1);

    // Creates an action and a button that follows it: a click triggers the action, and each change
    // of the action copies its enabled state to the button. The rest of the class therefore
    // switches only the actions, and a disabled action also stops its shortcut key. The member is
    // assigned before the connects, which copy the pointer.
    auto acao = [this](QAction *&a, const char *nome, const QString &texto, const QKeySequence &tecla,
                       void (TfrmJuncaoefechamentocomanda::*h)()) {
        a = novaAcao(this, nome, texto, tecla, h);
        auto *b = novoBotao(nome, texto);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    };
    acao(acPesquisar, "acPesquisar", QStringLiteral("PESQUISAR PRODUTO (F2)"), Qt::Key_F2,
         &TfrmJuncaoefechamentocomanda::acPesquisarExecute);
    acao(acExcluir, "acExcluir", QStringLiteral("EXCLUIR PRODUTOS (F3)"), Qt::Key_F3, &TfrmJuncaoefechamentocomanda::acExcluirExecute);
    acao(acTransferir, "acTransferir", QStringLiteral("TRANSFERÊNCIA DE PRODUTOS (F4)"), Qt::Key_F4,
         &TfrmJuncaoefechamentocomanda::acTransferirExecute);
    acao(acConta, "acConta", QStringLiteral("SOLICITAÇÃO DE CONTA (F5)"), Qt::Key_F5, &TfrmJuncaoefechamentocomanda::acContaExecute);
    acao(acFechar, "acFechar", QStringLiteral("FECHAR CONTA (F6)"), Qt::Key_F6, &TfrmJuncaoefechamentocomanda::acFecharExecute);
    acao(acSalvar, "acSalvar", QStringLiteral("SALVAR VENDA (F7)"), Qt::Key_F7, &TfrmJuncaoefechamentocomanda::acSalvarExecute);
    btSair = novoBotao("btSair", QStringLiteral("SAIR"));
    // reject is virtual, so this reaches the override below with its question.
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    conecta(edComanda, &QLineEdit::returnPressed, this, [this] { edComandaReturn(); });
    conecta(edComandaJuntar, &QLineEdit::returnPressed, this, [this] { edComandaJuntarReturn(); });
    // Comes after the actions and their connections, because estados uses the actions and the
    // buttons take their first state from the signal.
    limpa();
    resize(1024, 640);
}

void TfrmJuncaoefechamentocomanda::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edComanda->setFocus();
}

// Items in other statuses are left out of the view and the sums but stay in cdsVendaitem. A joined
// sale without active items is thus still seen by estados and acSalvarExecute.
QList<ItemJuncao> TfrmJuncaoefechamentocomanda::ativos() const
{
    QList<ItemJuncao> l;
    for (const ItemJuncao &i : cdsVendaitem)
        if (i.id_situacao == situacao::Ativa)
            l << i;
    return l;
}

TotaisJuncao TfrmJuncaoefechamentocomanda::totais() const
{
    return totaisJuncao(ativos(), b_taxa_adicional_comanda);
}

// Clears memory and screen only, never the database. The sale and the list are reset first because
// estados and mostra read them.
void TfrmJuncaoefechamentocomanda::limpa()
{
    venda_principal = 0;
    cdsVendaitem.clear();
    edComanda->clear();
    edComandaJuntar->clear();
    estados();
    mostra();
}

// Two modes that exclude each other. With main sale 10 and only its items, the first four actions
// are on; adding an item of sale 12 turns them off and turns on the account and save actions. The
// first four can end in recarrega, which would drop a join not yet saved.
void TfrmJuncaoefechamentocomanda::estados()
{
    const bool principal = venda_principal != 0;
    const bool juntas = std::any_of(cdsVendaitem.cbegin(), cdsVendaitem.cend(),
                                    [this](const ItemJuncao &i) { return i.id_venda != venda_principal; });
    for (QAction *a : {acPesquisar, acTransferir, acExcluir, acFechar})
        a->setEnabled(principal && !juntas);
    for (QAction *a : {acConta, acSalvar})
        a->setEnabled(principal && juntas);
}

// Rebuilds the whole grid. A row number is an index into ativos(), not into cdsVendaitem. setItem
// takes ownership of the new cell and deletes the one it replaces.
void TfrmJuncaoefechamentocomanda::mostra()
{
    const QList<ItemJuncao> l = ativos();
    grdItens->setRowCount(int(l.size()));
    for (int r = 0; r < l.size(); ++r) {
        const ItemJuncao &i = l[r];
        const QStringList cols{QString::number(i.numero_comanda), i.codigo_material, i.descricao_produto, i.quantidade.toBr(3),
                               i.valor_unitario.toBr(2), i.desconto.toBr(2), i.acrescimo.toBr(2), i.valor_total.toBr(2),
                               i.observacoes, i.nome_garcom};
        for (int c = 0; c < cols.size(); ++c)
            grdItens->setItem(r, c, new QTableWidgetItem(cols[c]));
    }
    const TotaisJuncao t = totais();
    lbProdutos->setText(QStringLiteral("R$ ") + t.produtos.toBr(2));
    lbServicos->setText(QStringLiteral("R$ ") + t.servicos.toBr(2));
    lbDescontos->setText(QStringLiteral("R$ ") + t.descontos.toBr(2));
    lbTotal->setText(QStringLiteral("R$ ") + t.total.toBr(2));
}

// Makes a comanda the main one and drops everything loaded before, joined comandas included. The
// items are read first, so an unknown or empty comanda leaves the loaded data as it was. The sale
// already loaded is refused, and a different one needs a yes. After limpa there is no main sale,
// so recarrega gets through without the question.
void TfrmJuncaoefechamentocomanda::carregaPrincipal(int numero)
{
    const QList<ItemJuncao> l = lerItensComanda(conexao(), RecProj().iEmp, numero);
    if (l.isEmpty()) {
        aviso(QStringLiteral("Essa comanda não possui consumo!"));
        edComanda->clear();
        edComanda->setFocus();
        return;
    }
    if (venda_principal != 0) {
        if (l.first().id_venda == venda_principal) {
            aviso(QStringLiteral("Comanda já informada!"), QStringLiteral("Alerta"));
            return;
        }
        if (!pergunta(QStringLiteral("Já existe uma venda ativa! Gostaria de de carregar a comanda informada?")))
            return;
    }
    venda_principal = l.first().id_venda;
    cdsVendaitem = l;
    estados();
    mostra();
}

void TfrmJuncaoefechamentocomanda::edComandaReturn()
{
    if (!edComanda->text().trimmed().isEmpty())
        carregaPrincipal(edComanda->text().trimmed().toInt());
}

// Adds a comanda to the list in memory; its sale in the database stays unchanged until
// acSalvarExecute.
void TfrmJuncaoefechamentocomanda::edComandaJuntarReturn()
{
    const QString texto = edComandaJuntar->text().trimmed();
    if (texto.isEmpty())
        return;
    if (venda_principal == 0) {
        aviso(QStringLiteral("POR FAVOR INFORME A COMANDA ANTES DE JUNTAR ,"), QStringLiteral("ALERTA"));
        edComandaJuntar->clear();
        edComanda->clear();
        edComanda->setFocus();
        return;
    }
    const QList<ItemJuncao> l = lerItensComanda(conexao(), RecProj().iEmp, texto.toInt());
    QString recusa;
    // The empty case is tested first because l.first() needs an item. The other test compares sale
    // ids with every loaded item, so the main comanda cannot be joined to itself and none can be
    // joined twice.
    if (l.isEmpty())
        recusa = QStringLiteral("ESSA COMANDA NÃO POSSUI CONSUMO!");
    else if (std::any_of(cdsVendaitem.cbegin(), cdsVendaitem.cend(), [&](const ItemJuncao &i) { return i.id_venda == l.first().id_venda; }))
        recusa = QStringLiteral("COMANDA JÁ SELECIONADA");
    // Done before the outcome is reported, so the field is ready for the next number whether this
    // one was accepted or refused.
    edComandaJuntar->clear();
    edComandaJuntar->setFocus();
    if (!recusa.isEmpty()) {
        aviso(recusa, QStringLiteral("ALERTA"));
        return;
    }
    cdsVendaitem += l;
    estados();
    mostra();
}

// Brings the screen back to what the database holds. The comanda number is looked up from the sale
// id, since the text in edComanda may have been changed since loading. If the sale is not found,
// the screen stays as it is.
void TfrmJuncaoefechamentocomanda::recarrega()
{
    const Result r = conexao().exec(QStringLiteral("select ven_026 from venda where ven_001 = :venda and emp_001 = :emp"),
                                    Params{{QStringLiteral("venda"), venda_principal}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        aviso(QStringLiteral("Não foi possível carregar essa venda!"));
        return;
    }
    // Taken before limpa, which clears the field and sets venda_principal to 0. If the comanda has
    // no items left, carregaPrincipal warns and the screen stays empty.
    const int numero = r.field(0, 0).asInt();
    limpa();
    edComanda->setText(QString::number(numero));
    carregaPrincipal(numero);
}

// True means stop, and the user has already been told. Only active items count, so a sale whose
// items are all in other statuses is treated as empty.
bool TfrmJuncaoefechamentocomanda::semItens()
{
    if (!ativos().isEmpty())
        return false;
    informacao(QStringLiteral("Esta venda não possui itens!"));
    return true;
}

void TfrmJuncaoefechamentocomanda::acPesquisarExecute()
{
    if (venda_principal == 0) {
        aviso(QStringLiteral("Venda não carregada!"));
        return;
    }
    TfrmVendaTouchInsercao f(this, RecProj().iUsuario, venda_principal);
    dialogs().exec(&f);
    if (f.Tag == 1) {
        const ResultadoPedido r = gravaPedidoTouch(conexao(), sessaoAtual(), venda_principal, tipo_venda::Comanda,
                                                   RecProj().iUsuario, b_agrupar_itens_iguais, f.pedido);
        // The order was not stored; the reload below then shows the sale as it stands. That reload
        // also runs when the product screen was left without confirming.
        if (!r.gravado)
            aviso(QStringLiteral("A venda não está mais aberta. Os itens não foram lançados!"));
    }
    recarrega();
}

void TfrmJuncaoefechamentocomanda::acExcluirExecute()
{
    if (venda_principal == 0 || semItens())
        return;
    // The session user is the starting value, and remains so when the setting asks for no
    // password.
    int usuario = RecProj().iUsuario;
    if (b_exige_senha_cancelamento_item_comanda && !ConfirmacaoSenha(QStringLiteral("b_cancelamento_mesa"), usuario))
        return;
    TfrmControleMesaItensAcoes dlg(this, venda_principal, usuario, TfrmControleMesaItensAcoes::Cancelamento, true, false);
    dialogs().exec(&dlg);
    // Runs whatever way the dialog was closed, before the reload.
    AtualizaTotalVenda(conexao(), RecProj().iEmp, venda_principal);
    recarrega();
}

void TfrmJuncaoefechamentocomanda::acTransferirExecute()
{
    if (venda_principal == 0 || semItens())
        return;
    // Unlike removal, a transfer asks for the password whatever the settings say.
    int usuario = 0;
    if (!ConfirmacaoSenha(QStringLiteral("b_permite_transferencia_item"), usuario))
        return;
    TfrmTransferenciaitem dlg(this, venda_principal, usuario);
    dialogs().exec(&dlg);
    // A confirmed transfer changes two sales, so both totals are brought up to date. A destination
    // id of 0 means there is no second sale to update.
    if (dlg.Tag == 1) {
        AtualizaTotalVenda(conexao(), RecProj().iEmp, venda_principal);
        if (dlg.id_venda_destino != 0)
            AtualizaTotalVenda(conexao(), RecProj().iEmp, dlg.id_venda_destino);
    }
    recarrega();
}

// Uses the same active items and totals as the grid, so joined comandas are included before they
// are saved. The width and the fee message come from the settings read in the constructor.
QString TfrmJuncaoefechamentocomanda::textoConta() const
{
    const settings_print::ContextoCupom ctx = settings_print::ContextoCupomSessao();
    ConferenciaJuncao o;
    o.colunas = numero_colunas_impressora;
    o.mensagem_taxa = mensagem_taxa_cupom;
    o.info_sistema = ctx.infoSistema;
    o.versao = ctx.versao;
    return textoConferencia(ativos(), totais(), ctx.empresa, o);
}

void TfrmJuncaoefechamentocomanda::acContaExecute()
{
    // With nothing loaded the list is empty, so this check also covers a missing main sale.
    if (semItens())
        return;
    settings_print::TfrmVisualizaRelatorioTexto f(this, QStringLiteral("CAIXA"), textoConta());
    dialogs().exec(&f);
}

void TfrmJuncaoefechamentocomanda::acSalvarExecute()
{
    if (venda_principal == 0 || !pergunta(QStringLiteral("Deseja gravar esta venda?")))
        return;
    // Each other sale once, in load order: items of sales 10, 12, 12 and 15 with main sale 10 give
    // 12 and 15. The full list is used rather than ativos(), so a sale without active items is
    // moved as well.
    QList<int> outras;
    for (const ItemJuncao &i : cdsVendaitem)
        if (i.id_venda != venda_principal && !outras.contains(i.id_venda))
            outras << i.id_venda;
    // One transaction: the other comandas' items (every status) with their optionals, their advances and
    // advance cash entries go to the main sale, and their rows are deleted.
    juntaVendas(conexao(), RecProj().iEmp, venda_principal, outras, true);
    // Must follow the join, as the main sale has just received the other items. After the reload
    // the items belong to the main sale, so estados turns the closing action back on.
    AtualizaTotalVenda(conexao(), RecProj().iEmp, venda_principal);
    recarrega();
}

void TfrmJuncaoefechamentocomanda::acFecharExecute()
{
    if (venda_principal == 0 || semItens())
        return;
    // The total is brought up to date before the closing screen opens on this sale.
    AtualizaTotalVenda(conexao(), RecProj().iEmp, venda_principal);
    TfrmControleMesaFechamento f(this, venda_principal, true);
    dialogs().exec(&f);
    // A closed sale leaves the screen empty for the next customer. Otherwise the sale is read
    // again, in case the closing screen changed it.
    if (f.Tag == 1)
        limpa();
    else
        recarrega();
}

// Qt also sends the Esc key and the window's close button through here. The question is asked
// whenever a main sale is loaded, even with nothing joined; after limpa the screen closes at once.
void TfrmJuncaoefechamentocomanda::reject()
{
    if (venda_principal != 0
        && !pergunta(QStringLiteral("Deseja mesmo sair? Todas as alterações não salvas serão perdidas!")))
        return;
    TfrmModelo::reject();
}

} // namespace tables
