// The ribbon of the main form: every tab, group and button, with the screen it opens and its check.
#include "core/uMenu.h"

namespace core {

namespace {

// These captions go into the aba of each entry and are also what abasMenu returns, so a tab and
// its entries match by identical text. Use the constant when adding an entry; a caption typed
// again by hand could differ by one space or accent and belong to no tab. They are built at
// program start-up, so itensMenu must not be called from another file's static initialiser.
const QString A1 = QStringLiteral("1 - VENDAS");
const QString A2 = QStringLiteral("2 - CADASTROS");
const QString A3 = QStringLiteral("3 - ESTOQUE");
const QString A4 = QStringLiteral("4 - CAIXA ATUAL");
const QString A5 = QStringLiteral("5 - FINANCEIRO");
const QString A6 = QStringLiteral("6 - RELATÓRIOS");
const QString A7 = QStringLiteral("7 - GRÁFICO");
const QString A8 = QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA");
const QString A9 = QStringLiteral("9 - AJUDA");

// Base builder of the entries that open a screen. It leaves permissao null, so no permission
// column is checked unless comPermissao wraps the result. numero and texto are handed to the
// screen as its arguments, and their meaning belongs to the screen class, not to the menu.
ItemMenu tela(const QString &aba, const QString &grupo, const QString &legenda, const QString &classe, int numero = 0,
              const QString &texto = {})
{
    ItemMenu i;
    i.aba = aba;
    i.grupo = grupo;
    i.legenda = legenda;
    i.tela = classe;
    i.args.numero = numero;
    i.args.texto = texto;
    return i;
}

// Works on its own copy of the entry and returns it, so the builders can be nested in one
// expression. Only the pointer coluna is stored, not its text, so pass a string literal or
// something else that lives as long as the entry.
ItemMenu comPermissao(ItemMenu i, const char *coluna, ModoPermissao modo = ModoPermissao::Propria)
{
    i.permissao = coluna;
    i.modo = modo;
    return i;
}

// Moves an entry from a large button of its own into a drop-down. Entries that should share one
// drop-down need the same group and exactly the same menu text.
ItemMenu suspenso(ItemMenu i, const QString &menu)
{
    i.suspenso = menu;
    return i;
}

// Builds a list entry, always on the tab of registers (A2). visiveis holds positions in the SELECT
// counted from 0, and descricoes gives one caption per visible position in the same order, so both
// must have the same length. filtro is the left side of a condition that stops at "=", or empty
// when the list has no company condition. The searchable columns start out equal to the visible
// ones; pesquisaveis narrows them.
ItemMenu lista(const QString &grupo, const QString &legenda, const QString &classe, const QString &sql,
               const QString &filtro, const QStringList &descricoes, QVector<int> visiveis, int posicao)
{
    ItemMenu i = tela(A2, grupo, legenda, classe);
    i.args.lista.sql = sql;
    i.args.lista.camposVisiveis = visiveis;
    i.args.lista.camposFiltro = visiveis;
    i.args.lista.descricoes = descricoes;
    i.args.lista.indicePadraoFiltro = posicao;
    i.args.lista.filtroWhere = filtro;
    return i;
}

// The searchable columns of a list when they are not all the shown ones.
ItemMenu pesquisaveis(ItemMenu i, QVector<int> campos)
{
    // Replaces the set that lista filled in, so it has to be applied to the finished result of
    // lista. The numbers are again positions in the SELECT, not positions among the visible
    // columns.
    i.args.lista.camposFiltro = std::move(campos);
    return i;
}

// Fills in only the place and the caption, leaving both tela and rotina empty. It is also the base
// on which rotina builds.
ItemMenu nada(const QString &aba, const QString &grupo, const QString &legenda)
{
    ItemMenu i;
    i.aba = aba;
    i.grupo = grupo;
    i.legenda = legenda;
    return i;
}

// The function receives the main form when the entry runs, not when the list is built, so the list
// can be made before a form exists.
ItemMenu rotina(const QString &aba, const QString &grupo, const QString &legenda, std::function<void(TfrmMenu &)> fn)
{
    ItemMenu i = nada(aba, grupo, legenda);
    i.rotina = std::move(fn);
    return i;
}

// Decodes the literals as UTF-8, which the accented column captions need; this source file must
// therefore stay saved as UTF-8.
QStringList L(std::initializer_list<const char *> textos)
{
    QStringList l;
    for (const char *t : textos)
        l << QString::fromUtf8(t);
    return l;
}

} // namespace

QStringList abasMenu()
{
    return {A1, A2, A3, A4, A5, A6, A7, A8, A9};
}

// Ties a module setting to entries by caption alone, without a tab. Renaming one of these captions
// in itensMenu means renaming it here too, or the setting loses its button. The texts must be
// compared whole: "MESA" is the sales button, while "MESAS" is a different entry on the tab of
// registers.
QList<ModuloMenu> modulosMenu()
{
    return {
        {QStringLiteral("ckPermiteacessomesaecomanda"), {QStringLiteral("MESA"), QStringLiteral("COMANDA"), QStringLiteral("TOUCH")}},
        {QStringLiteral("ckPermiteacessopdv"), {QStringLiteral("PDV")}},
        {QStringLiteral("ckPermiteacessodelivery"), {QStringLiteral("DELIVERY")}},
        {QStringLiteral("ckPermiteacessofechamentodecontas"), {QStringLiteral("FECHAMENTO DE CONTAS")}},
        {QStringLiteral("ckPermiteacessomonitorpreparo"),
         {QStringLiteral("MONITOR DE PREPARO"), QStringLiteral("MONITOR DE ENTREGA")}},
        {QStringLiteral("ckPermiteacessobalcao"), {QStringLiteral("BALCÃO")}},
    };
}

// Builds a fresh list on every call and only describes the ribbon: no screen is created and no
// permission is checked here. The order of the appends is the order of the ribbon, so moving a
// line moves its button.
QList<ItemMenu> itensMenu()
{
    using M = ModoPermissao;
    QList<ItemMenu> v;
    // Group captions are unique only within a tab: "VENDAS" and "FINANCEIRO" each name a group on
    // more than one tab, so a group is identified by tab and caption together.
    const QString vendas = QStringLiteral("VENDAS");
    const QString monitores = QStringLiteral("MONITORES");
    const QString cupom = QStringLiteral("CUPOM FISCAL");

    // ---- 1 - VENDAS ----
    ItemMenu mesa = comPermissao(tela(A1, vendas, QStringLiteral("MESA"), QStringLiteral("TfrmControleMesaV1"), 0,
                                      QStringLiteral("M")),
                                 "b_acesso_venda_mesa");
    // With the setting true the entry opens TfrmControleMesa, otherwise TfrmControleMesaV1. The
    // arguments belong to the entry and not to the class, so both classes have to understand the
    // same letter "M".
    mesa.chaveTela = QStringLiteral("CKVERSAONOVA");
    mesa.telaAlternativa = QStringLiteral("TfrmControleMesa");
    v << mesa;
    // Opens the same pair of classes as MESA under the same setting; what tells the screen which
    // of the two was chosen is the letter, "C" here against "M" there. The permission column is
    // separate, so a user may hold one right without the other.
    ItemMenu comanda = comPermissao(tela(A1, vendas, QStringLiteral("COMANDA"), QStringLiteral("TfrmControleMesaV1"), 0,
                                         QStringLiteral("C")),
                                    "b_acesso_venda_comanda");
    comanda.chaveTela = QStringLiteral("CKVERSAONOVA");
    comanda.telaAlternativa = QStringLiteral("TfrmControleMesa");
    v << comanda;
    ItemMenu delivery = comPermissao(tela(A1, vendas, QStringLiteral("DELIVERY"), QStringLiteral("TfrmControleDelivery")),
                                     "b_acesso_venda_delivery");
    // While this setting is true the screen is kept alive after it closes instead of being freed,
    // so its state outlives the visit.
    delivery.chaveMantem = QStringLiteral("CKALERTAIFOOD");
    v << delivery;
    ItemMenu balcao = comPermissao(tela(A1, vendas, QStringLiteral("BALCÃO"), QStringLiteral("TfrmVendaBalcao")),
                                   "b_acesso_venda_balcao");
    // Same switch as for MESA, with its own setting: true opens the touch class, false the
    // ordinary one. The permission is checked on the one column in both cases.
    balcao.chaveTela = QStringLiteral("CKBALCAOMODOTOUCH");
    balcao.telaAlternativa = QStringLiteral("TfrmVendaBalcaoTouch");
    v << balcao;
    v << comPermissao(tela(A1, vendas, QStringLiteral("PDV"), QStringLiteral("TfrmPDV")), "b_acesso_venda_pdv");
    v << comPermissao(tela(A1, vendas, QStringLiteral("TOUCH"), QStringLiteral("TfrmVendaTouch")), "b_acesso_venda_touch");
    v << comPermissao(tela(A1, vendas, QStringLiteral("NFE"), QStringLiteral("TfrmControleNotaFiscalSaida")), "b_acesso_nfe",
                      M::Confirmacao);
    v << tela(A1, vendas, QStringLiteral("ORÇAMENTO"), QStringLiteral("TfrmOrcamento"), 0);
    // Shares its permission column with COMANDA, so granting or removing that right affects both
    // buttons.
    v << comPermissao(tela(A1, vendas, QStringLiteral("FECHAMENTO DE CONTAS"), QStringLiteral("TfrmJuncaoefechamentocomanda")),
                      "b_acesso_venda_comanda");
    // One class serves both monitors, and only numero separates them: 1 for preparation, 2 for
    // delivery.
    v << tela(A1, monitores, QStringLiteral("MONITOR DE PREPARO"), QStringLiteral("TfrmMonitorpreparo"), 1);
    v << tela(A1, monitores, QStringLiteral("MONITOR DE ENTREGA"), QStringLiteral("TfrmMonitorpreparo"), 2);
    v << tela(A1, monitores, QStringLiteral("AUTO PESO"), QStringLiteral("TFmAutopeso"));
    v << tela(A1, monitores, QStringLiteral("RESUMO GERAL"), QStringLiteral("TfrmResumodacasa"));
    // The letter is read by TfrmReimpressaoCupom: "C" for the cancelling entry, "I" for the
    // reprinting one. It has nothing to do with the "C" that COMANDA passes to another class.
    v << tela(A1, cupom, QStringLiteral("CANCELAR CUPOM"), QStringLiteral("TfrmReimpressaoCupom"), 0, QStringLiteral("C"));
    v << tela(A1, cupom, QStringLiteral("REIMPRIMIR CUPOM"), QStringLiteral("TfrmReimpressaoCupom"), 0, QStringLiteral("I"));
    v << tela(A1, cupom, QStringLiteral("SAT/NFC-E EMITIDOS"), QStringLiteral("TfrmConsVendaSAT"));

    // ---- 2 - CADASTROS ----
    const QString gv = QStringLiteral("VENDAS"), gf = QStringLiteral("FINANCEIRO"), gs = QStringLiteral("SISTEMA");
    const QString outros = QStringLiteral("OUTROS CADASTROS");
    // Tables name their company column in two ways, emp_001 or id_empresa, so the prefix has to
    // suit the table in the SELECT beside it. The text ends at "=" because the company number
    // still has to follow it.
    const QString emp = QStringLiteral(" emp_001="), idEmp = QStringLiteral(" id_empresa=");
    // PRODUTOS and COMBO open the same class under the same permission; numero 0 or 1 is the
    // difference the screen sees.
    v << comPermissao(tela(A2, gv, QStringLiteral("PRODUTOS"), QStringLiteral("TfrmConsProduto"), 0), "b_acesso_produtos");
    v << comPermissao(tela(A2, gv, QStringLiteral("COMBO"), QStringLiteral("TfrmConsProduto"), 1), "b_acesso_produtos");
    v << lista(gv, QStringLiteral("CATEGORIA"), QStringLiteral("TfrmConsCategoria"),
               QStringLiteral("select cat_001,cat_002 from categoria"), emp, L({"Código", "Descrição"}), {0, 1}, 1);
    // Five columns are shown, but only positions 0 and 1, the code and the description, can be
    // searched; cost, minimum stock and status are for display.
    v << pesquisaveis(lista(gv, QStringLiteral("INGREDIENTES"), QStringLiteral("TfrmConsComposicao"),
                            QStringLiteral(" SELECT id_composicao, descricao, valor_custo, estoque_minimo,  "
                                           "cast(fn_situacoes(id_situacao) as varchar(200)) as staus_desc FROM composicao"),
                            idEmp, L({"Código", "Descrição", "Valor Custo", "Estoque Min.", "Status"}), {0, 1, 2, 3, 4}, 1),
                      {0, 1});
    v << pesquisaveis(lista(gv, QStringLiteral("OPCIONAIS"), QStringLiteral("TfrmConsOpcionais"),
                            QStringLiteral(" select id_opcional, descricao, valor,  cast(fn_situacoes(id_situacao) as "
                                           "varchar(200)) as staus_desc from opcional"),
                            idEmp, L({"Código", "Descrição", "Valor", "Status"}), {0, 1, 2, 3}, 1),
                      {0, 1, 2});
    v << lista(gv, QStringLiteral("UNIDADES"), QStringLiteral("TfrmConsUnidade"),
               QStringLiteral(" select uni_001,uni_002,uni_003 from unidades "), emp, L({"Código", "Unidade", "Sigla"}),
               {0, 1, 2}, 1);
    v << tela(A2, gv, QStringLiteral("MESAS"), QStringLiteral("TfrmDetalhemesa"));
    // emp_001 stands at position 1 of the SELECT but is not shown, so the visible positions jump
    // from 0 to 2. That leaves seven positions, 0 and 2 to 7, for the seven captions. Inserting a
    // column into the SELECT shifts each position after it.
    v << comPermissao(
        lista(gv, QStringLiteral("CLIENTES"), QStringLiteral("TfrmConsCliente"),
              QStringLiteral("select cli_001, emp_001, Cli_002,  CLI_012, CLI_013, codigo_fidelidade, cidade_desc,  "
                             "cast(fn_situacoes(SIT_001) as varchar(100)) as situacao from clientes"),
              emp, L({"Código", "Nome", "Telefone 1", "Telefone 2", "Cód. Fidelidade", "Cidade", "Status"}),
              {0, 2, 3, 4, 5, 6, 7}, 1),
        "b_acesso_clientes");
    // Two of the six selected columns stay hidden: emp_001 at position 1 and the raw sit_001 at
    // position 4. The status shown is position 5, the text that fn_situacoes makes from that code.
    v << lista(gv, QStringLiteral("BAIRRO"), QStringLiteral("TfrmConsBairro"),
               QStringLiteral("select bai_001, emp_001, bai_002, bai_003,sit_001,  fn_situacoes(sit_001) as situacao_desc "
                              "from bairro"),
               emp, L({"Código", "Bairro", "Taxa", "Status"}), {0, 2, 3, 5}, 1);
    v << pesquisaveis(lista(gf, QStringLiteral("FORMAS DE PAGAMENTO"), QStringLiteral("TfrmConsFormaPgto"),
                            QStringLiteral("select for_001, for_002, cast(fn_situacoes(sit_001)  as varchar(100)) as "
                                           "desc_status from formapgto"),
                            emp, L({"Código", "Descrição", "Status"}), {0, 1, 2}, 1),
                      {0, 1});
    // The two flags are turned into the words SIM and NÃO in the query itself, so the grid
    // receives ready text rather than booleans.
    v << lista(gf, QStringLiteral("CONTAS"), QStringLiteral("TfrmConsConta"),
               QStringLiteral("select c.id_conta, c.descricao,  cast(case when c.b_pagar then 'SIM' else 'NÃO' end as "
                              "varchar(3))as b_pagar,  cast(case when c.b_receber then 'SIM' else 'NÃO' end as varchar(3)) "
                              "as  b_receber,  cast(fn_situacoes(c.id_situacao) as varchar(100)) as status  from conta  c "),
               idEmp, L({"Código", "Conta", "C. Pagar", "C. Receber", "Status"}), {0, 1, 2, 3, 4}, 1);
    // Narrows the entry appended just before, whichever that is, so this line must stay directly
    // behind its append. An entry inserted between the two would receive these columns instead.
    // Here the two SIM/NÃO columns and the status stop being searchable.
    v.last() = pesquisaveis(v.last(), {0, 1});
    v << lista(gf, QStringLiteral("CONTA CORRENTE"), QStringLiteral("TfrmConsContaCorrente"),
               QStringLiteral(" select id_contacorrente,  agencia, conta, banco, saldo,  cast(fn_situacoes(id_situacao) as "
                              "varchar(100)) as status from contacorrente "),
               idEmp, L({"Código", "Agência", "Conta", "Banco", "Saldo", "Status"}), {0, 1, 2, 3, 4, 5}, 1);
    // Leaves out positions 4 and 5, the balance and the status.
    v.last() = pesquisaveis(v.last(), {0, 1, 2, 3});
    v << lista(gf, QStringLiteral("CONDIÇÕES DE PAGAMENTO"), QStringLiteral("TfrmConsCondicaoPagamento"),
               QStringLiteral(" select id_condicaopagamento, descricao, numero_parcelas,  fn_situacoes(id_situacao) as "
                              "desc_situacao  from condicaopagamento"),
               idEmp, L({"Código", "Descrição", "Nro. Parcelas", "Status"}), {0, 1, 2, 3}, 1);
    v.last() = pesquisaveis(v.last(), {0, 1, 2});
    v << lista(gf, QStringLiteral("FORNECEDORES"), QStringLiteral("TfrmConsFornecedor"),
               QStringLiteral("select id_fornecedor, nome_fantasia, razao_social,  cast(case when tipo_pessoa='J' then "
                              "'Jurídica' else 'Física' end as varchar(10)) as tipo_p,  cnpj, cpf, nome_contato1, telefone1, "
                              "telefone2, celular1,  cast(fn_situacoes(id_situacao) as varchar(100)) as situacao from "
                              "fornecedor "),
               idEmp,
               L({"Código", "Fornecedor", "Razão Social", "Tipo", "CNPJ", "CPF", "Contato", "Telefone 1", "Telefone 2",
                  "Celular", "Status"}),
               {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1);
    // Of the eleven visible columns, positions 3, 8, 9 and 10 are dropped from the search: the
    // person type, the second telephone, the mobile number and the status.
    v.last() = pesquisaveis(v.last(), {0, 1, 2, 4, 5, 6, 7});
    v << comPermissao(tela(A2, gs, QStringLiteral("USUÁRIOS"), QStringLiteral("TfrmConsUsuarios")), "b_acesso_usuarios",
                      M::Confirmacao);
    // The empty filter means that no company condition is given for this list. The join is there
    // for the UF column, which comes from estados and not from cidades.
    v << suspenso(lista(gs, QStringLiteral("CIDADES"), QStringLiteral("TfrmConsCidade"),
                        QStringLiteral("select c.cid_001, c.cid_002, c.cid_003, e.est_003 from cidades c join estados e on "
                                       "c.est_001=e.est_001"),
                        QString(), L({"Código", "Cidade", "Código IBGE", "UF"}), {0, 1, 2, 3}, 0),
                  outros);
    v << suspenso(lista(gs, QStringLiteral("CONVÊNIOS"), QStringLiteral("TFrmConsConvenios"),
                        QStringLiteral("select id_convenio,descricao from convenio"), idEmp, L({"Código", "Convenio"}),
                        {0, 1}, 2),
                  outros);
    // ibpt_001 is selected at position 0 but not shown, so the visible positions start at 1 and
    // two captions are enough for three columns.
    v << suspenso(lista(gs, QStringLiteral("NCM"), QStringLiteral("TfrmConsIBPT"),
                        QStringLiteral("select ibpt_001, ncm, descricao from IBPT"), QString(), L({"NCM", "Descrição"}),
                        {1, 2}, 1),
                  outros);
    // pesquisaveis and suspenso change different fields, so their order does not matter as long as
    // lista is the innermost call.
    v << suspenso(pesquisaveis(lista(gs, QStringLiteral("SETOR DE ESTOQUE"), QStringLiteral("TfrmConsSetor"),
                                     QStringLiteral("select id_setor, descricao,  cast(fn_situacoes(id_situacao) as "
                                                    "varchar(100)) as situacao  from setor_estoque"),
                                     QStringLiteral("id_empresa="), L({"Código", "Setor", "Status"}), {0, 1, 2}, 1),
                               {0, 1}),
                  outros);
    v << suspenso(lista(gs, QStringLiteral("POS"), QStringLiteral("TfrmConsPOS"),
                        QStringLiteral("select pos_001, emp_001, descricao, serial from pos"), emp,
                        L({"Código", "Descrição", "Serial"}), {0, 2, 3}, 1),
                  outros);
    // The CASE runs in the database, so this query returns eight asterisks for a key that is set
    // and an empty text for one that is null or empty. The user can see whether a key exists,
    // while its value is not part of the result.
    v << suspenso(lista(gs, QStringLiteral("ADQUIRENTES"), QStringLiteral("TfrmConsAdquirentes"),
                        // The request key is a secret: the list shows it masked and does not search it.
                        QStringLiteral("select adq_001, emp_001, descricao, cnpj, merchantid, cast(case when "
                                       "coalesce(chave_requisicao, '') = '' then '' else '********' end as varchar(8)) "
                                       "as chave_mascarada from adquirentes"),
                        emp, L({"Código", "Descrição", "CNPJ", "Estabelecimento", "Chave Requisição"}), {0, 2, 3, 4, 5}, 1),
                  outros);
    // Keeps position 5, the masked key, out of the search; a search there would only ever compare
    // against asterisks or an empty text.
    v.last() = pesquisaveis(v.last(), {0, 2, 3, 4});
    v << suspenso(lista(gs, QStringLiteral("GRUPO DE DESPESAS"), QStringLiteral("TfrmConsDespesas"),
                        QStringLiteral("select id_despesa, descricao,  cast(fn_situacoes(id_situacao) as varchar(100)) as "
                                       "situacao  from despesas"),
                        QStringLiteral("id_empresa="), L({"Código", "Descrição", "Status"}), {0, 1, 2}, 1),
                  outros);
    v.last() = pesquisaveis(v.last(), {0, 1});
    // With "select *" the positions 0, 1 and 2 follow the column order of the table itself, so the
    // captions fit only while code, series and sequence remain its first three columns.
    v << suspenso(lista(gs, QStringLiteral("SÉRIES - NFCE"), QStringLiteral("TfrmConsSeries"),
                        QStringLiteral("select * from series"), QString(), L({"Código", "Série", "Sequencial"}), {0, 1, 2}, 0),
                  outros);
    // A drop-down may mix lists and plain screens: this entry has no query and still joins the
    // others under the same menu caption.
    v << suspenso(tela(A2, gs, QStringLiteral("Alíquotas InterEstaduais"), QStringLiteral("TfrmAliquotas")), outros);

    // ---- 3 - ESTOQUE ----
    const QString ge = QStringLiteral("ESTOQUE");
    // ESTOQUE ATUAL and ESTOQUE MÍNIMO share one class; numero 0 or 6 selects which of the two is
    // opened.
    v << tela(A3, ge, QStringLiteral("ESTOQUE ATUAL"), QStringLiteral("TfrmRelatorioEstoque"), 0);
    v << comPermissao(tela(A3, ge, QStringLiteral("MOVIMENTAÇÃO DE ESTOQUE"), QStringLiteral("TfrmMovimentoEstoque"), 0,
                           QStringLiteral("M")),
                      "b_alteracao_estoque");
    v << nada(A3, ge, QStringLiteral("PRODUTOS MAIS VENDIDOS"));
    v << tela(A3, ge, QStringLiteral("ESTOQUE MÍNIMO"), QStringLiteral("TfrmRelatorioEstoque"), 6);
    v << tela(A3, ge, QStringLiteral("REAJUSTE DE PREÇOS"), QStringLiteral("TfrmProdutoReajustePreco"));
    // Uses the same permission column as the NFE button of the sales tab, so one right governs
    // both outgoing and incoming invoices.
    v << comPermissao(tela(A3, ge, QStringLiteral("NFE ENTRADA"), QStringLiteral("TfrmControleNotaFiscalEntrada")),
                      "b_acesso_nfe", M::Confirmacao);
    v << comPermissao(tela(A3, ge, QStringLiteral("TRANSFERÊNCIA DE ESTOQUE"), QStringLiteral("TfrmTransferenciaestoque")),
                      "b_permite_transferencia_estoque", M::Confirmacao);
    // Shares the column of TRANSFERÊNCIA DE ESTOQUE; the two rights cannot be granted separately.
    v << comPermissao(tela(A3, ge, QStringLiteral("AJUSTE ESTOQUE"), QStringLiteral("TfrmAjusteestoque")),
                      "b_permite_transferencia_estoque", M::Confirmacao);

    // ---- 4 - CAIXA ATUAL ----
    const QString gc = QStringLiteral("CAIXA");
    ItemMenu caixaAtual = comPermissao(tela(A4, gc, QStringLiteral("CAIXA ATUAL"), QStringLiteral("TfrmCaixaStatus")),
                                       "b_acesso_caixa");
    // No builder sets this argument, hence the local variable. It is the only entry of the list
    // that turns verificaAcesso on; the others leave it as ArgumentosTela sets it.
    caixaAtual.args.verificaAcesso = true;
    v << caixaAtual;
    // Opening and closing the cash register are one class told apart by texto: "A" here and "F" in
    // the next entry.
    v << comPermissao(tela(A4, gc, QStringLiteral("ABERTURA DE CAIXA"), QStringLiteral("TfrmCaixaAberturaFechamento"), 0,
                           QStringLiteral("A")),
                      "b_acesso_abertura_caixa", M::Confirmacao);
    v << tela(A4, gc, QStringLiteral("FECHAMENTO DE CAIXA"), QStringLiteral("TfrmCaixaAberturaFechamento"), 0,
              QStringLiteral("F"));
    // The two spaces before the bracket are part of the caption, so a lookup by caption must
    // contain both. The letter "E" marks money coming in; SANGRIA passes "S" to the same class
    // under the same permission.
    v << comPermissao(tela(A4, gc, QStringLiteral("ENTRADA  (SUPRIMENTO)"), QStringLiteral("TfrmCaixaLancaMovimento"), 0,
                           QStringLiteral("E")),
                      "b_acesso_mov_caixa", M::Confirmacao);
    v << comPermissao(tela(A4, gc, QStringLiteral("SANGRIA  (SAÍDA)"), QStringLiteral("TfrmCaixaLancaMovimento"), 0,
                           QStringLiteral("S")),
                      "b_acesso_mov_caixa", M::Confirmacao);

    // ---- 5 - FINANCEIRO ----
    const QString gfi = QStringLiteral("FINANCEIRO");
    // One column guards the whole financial tab. The pointer itself is a local variable, but it
    // points to a string literal, so the entries may keep it after this function returns.
    const char *fin = "b_acesso_cpagar_creceber";
    v << comPermissao(tela(A5, gfi, QStringLiteral("CONTAS A PAGAR"), QStringLiteral("TfrmControleContasPagar")), fin,
                      M::Confirmacao);
    v << comPermissao(tela(A5, gfi, QStringLiteral("CONTAS A RECEBER"), QStringLiteral("TfrmControleContasReceberFiado")),
                      fin, M::Confirmacao);
    v << comPermissao(tela(A5, gfi, QStringLiteral("LANÇAMENTOS"), QStringLiteral("TfrmLancamentocontas")), fin,
                      M::Confirmacao);
    v << comPermissao(tela(A5, gfi, QStringLiteral("ENTRADA X SAÍDA"), QStringLiteral("TfrmAnalisefinanceira")), fin,
                      M::Confirmacao);
    v << comPermissao(tela(A5, gfi, QStringLiteral("RELATÓRIO DE CONTAS Á PAGAR"), QStringLiteral("TfrmControleContasPagar")),
                      fin, M::Confirmacao);

    // ---- 6 - RELATÓRIOS (the reports gate) ----
    const QString gr = QStringLiteral("RELATÓRIOS"), outrosRel = QStringLiteral("OUTROS RELATÓRIOS");
    // Guards the reports, with two exceptions on this tab: "Etiqueta Ribbon" and " ANIVERSARIANTES
    // " are built without a permission column.
    const char *rel = "b_permite_relatorios";
    // Several buttons open this one class, and numero alone picks the report: 19, 1, 21, 0, 4 and
    // 12. The numbers are agreed with the screen and do not follow the order of the ribbon, so
    // reordering the buttons must not renumber them.
    const QString vendasRel = QStringLiteral("TfrmRelatorioVendas");
    v << comPermissao(tela(A6, gr, QStringLiteral("RESUMO FINANCEIRO"), vendasRel, 19), rel);
    v << comPermissao(tela(A6, gr, QStringLiteral("RESUMO DE VENDAS"), vendasRel, 1), rel);
    v << comPermissao(tela(A6, gr, QStringLiteral("SANGRIA E SUPRIMENTO"), vendasRel, 21), rel);
    // The stock tab has an entry with this same caption, so tab and caption are both needed to
    // find the right one.
    v << comPermissao(tela(A6, gr, QStringLiteral("PRODUTOS MAIS VENDIDOS"), vendasRel, 0), rel);
    v << comPermissao(tela(A6, gr, QStringLiteral("RANKING DE ATENDIMENTO"), vendasRel, 4), rel);
    v << comPermissao(tela(A6, gr, QStringLiteral("PRODUTOS CANCELADOS"), QStringLiteral("TFrmRelatorioVendasCanceladas")), rel);
    v << comPermissao(tela(A6, gr, QStringLiteral("VENDAS CANCELADAS"), QStringLiteral("TFmRelatorioVendasCanceladasMesas")),
                      rel);
    v << comPermissao(tela(A6, gr, QStringLiteral("AUDITORIA"), QStringLiteral("TFmRelAuditoria")), rel);
    v << comPermissao(tela(A6, gr, QStringLiteral("HISTÓRICO DE PEDIDOS"), QStringLiteral("TfrmRelatorioHistoricoVendasCliente")),
                      rel);
    v << comPermissao(tela(A6, gr, QStringLiteral("MOVIMENTAÇÃO DE CRÉDITO DE CLIENTE"),
                           QStringLiteral("TfrmRelatorioMovimentoContaCliente")),
                      rel);
    v << comPermissao(tela(A6, gr, QStringLiteral("TAXA E SERVIÇO"), QStringLiteral("TFmRelTaxas")), rel);
    v << suspenso(comPermissao(tela(A6, gr, QStringLiteral("Caixinha dos Garçons"), vendasRel, 12), rel), outrosRel);
    v << suspenso(comPermissao(tela(A6, gr, QStringLiteral("Curva ABC"), QStringLiteral("TfrmRelatorioABC")), rel), outrosRel);
    v << suspenso(comPermissao(tela(A6, gr, QStringLiteral("Curva ABC Pagamentos"), QStringLiteral("TfrmRelatorioABCPagamentos")),
                               rel),
                  outrosRel);
    v << suspenso(tela(A6, gr, QStringLiteral("Etiqueta Ribbon"), QStringLiteral("TfrmEtiquetas")), outrosRel);
    // The spaces around the caption belong to the text and count in a lookup by caption.
    v << tela(A6, QStringLiteral("DIVERSOS"), QStringLiteral(" ANIVERSARIANTES "), QStringLiteral("TfrmRelatorioAniversariantes"));

    // ---- 7 - GRÁFICO ----
    const QString gg = QStringLiteral("GRÁFICOS"), graf = QStringLiteral("TfrmGraficoVendas");
    // The chart class is also driven by numero, so this first button carries 5 and the following
    // ones 0 to 3; keep each number with its caption when moving entries.
    v << tela(A7, gg, QStringLiteral("FINANCEIRO ACUMULADO"), graf, 5);
    v << tela(A7, gg, QStringLiteral("20 PRODUTOS MAIS VENDIDOS"), graf, 0);
    v << tela(A7, gg, QStringLiteral("20 PRODUTOS MENOS VENDIDOS"), graf, 1);
    v << tela(A7, gg, QStringLiteral("20 MELHORES CLIENTES"), graf, 2);
    v << tela(A7, gg, QStringLiteral("LUCRO DE PRODUTOS VENDIDOS"), graf, 3);
    v << nada(A7, gg, QStringLiteral(" FINANCEIRO POR DIA"));
    v << nada(A7, gg, QStringLiteral(" FINANCEIRO POR PERÍODO"));

    // ---- 8 - CONFIGURAÇÃO DO SISTEMA ----
    const QString gcfg = QStringLiteral("SISTEMA"), balanca = QStringLiteral("EXPORTAR BALANÇA");
    // Passes -1 rather than the usual 0 as numero, a value TfrmConfiguracao receives as its
    // argument.
    ItemMenu cfg = comPermissao(tela(A8, gcfg, QStringLiteral("CONFIGURAÇÃO PRINCIPAL"), QStringLiteral("TfrmConfiguracao"), -1),
                                "b_acesso_configuracao", M::Confirmacao);
    // The settings edited there decide, among other things, which module buttons are visible.
    // Without this flag the running session would go on showing the state from before the change.
    cfg.atualizaAposConfiguracao = true;
    v << cfg;
    // A null letra marks a scale family that is listed in the menu but has no file layout to
    // write.
    struct Balanca {
        const char *legenda;
        const char *letra; // the families whose file layout this build writes
    };
    const Balanca balancas[] = {{"Toledo", nullptr},  {"Toledo MGV5", nullptr}, {"Toledo MGV6", "T"},
                                {"Filizola", nullptr}, {"Filizola Smart", "F"}, {"Urano", nullptr},
                                {"Urano S", nullptr},  {"Urano URF32", nullptr}};
    for (const Balanca &b : balancas) {
        // A null pointer becomes an empty string here, which is the form that
        // ExportaArquivoBalanca and the test below understand.
        const QString letra = b.letra ? QString::fromLatin1(b.letra) : QString();
        // letra is captured by value because the routine runs on a later click, when this loop
        // variable and the array are long gone.
        ItemMenu item = suspenso(rotina(A8, gcfg, QString::fromUtf8(b.legenda),
                                        [letra](TfrmMenu &f) { f.ExportaArquivoBalanca(letra); }),
                                 balanca);
        // Derived from the letter so that the two cannot disagree: "Toledo MGV6" has "T" and stays
        // usable, "Urano" has none and is shown greyed. Giving a family a letter is therefore
        // enough to enable its entry.
        item.naoConstruida = letra.isEmpty();
        v << item;
    }
    v << rotina(A8, gcfg, QStringLiteral("BACKUP"), [](TfrmMenu &f) { f.ExecutaBackupMenu(); });
    v << tela(A8, gcfg, QStringLiteral("ENVIO DE DOCUMENTOS FISCAIS"), QStringLiteral("TfrmEnvioCFe"));
    v << rotina(A8, gcfg, QStringLiteral("SUPORTE REMOTO"), [](TfrmMenu &f) { f.SuporteRemoto(); });
    v << tela(A8, gcfg, QStringLiteral("SPED"), QStringLiteral("TFMsped"));
    v << tela(A8, gcfg, QStringLiteral("UPDATE"), QStringLiteral("TFrmDownload"));
    v << tela(A8, gcfg, QStringLiteral("ATUALIZAR NCMS"), QStringLiteral("TfrmVerificaNCM"));
    // Goes through QWidget::close, so leaving by the menu passes the same closeEvent as closing
    // the window.
    v << rotina(A8, gcfg, QStringLiteral("SAIR DO SISTEMA"), [](TfrmMenu &f) { f.close(); });
    return v;
}

} // namespace core
