/*
 * Edits one item of an outgoing invoice: a dialog whose editors are bound to the columns of one
 * nota_saida_item row. A change in a field goes through campoAlterado, which reads the editors
 * into the row, looks up what depends on the new value, recalculates the amounts and shows the row
 * again. The calculation itself is done outside the dialog on an ItemNota, which leItem fills from
 * the row and gravaItem copies back. The company's regime and the note's purpose, CFOP and
 * customer state are read once in the constructor, before the row is opened, because the product
 * defaults and the calculation depend on them. On closing, the dialog may write a legal text into
 * the note editor reached through the global frmDetalheNotaSaida.
 */
#include "invoices/uDetalheNotaSaidaItem.h"

#include "core/AppContext.h"
#include "invoices/ApoioTelas.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <utility>

namespace invoices {

using namespace core;

// Null while no note editor has registered itself, so each use here tests it first: without it a
// new item starts with automatic calculation and no text is written on closing.
NotaSaidaEmEdicao *frmDetalheNotaSaida = nullptr;

// The result has three cases that the caller treats differently. A code is used as it is, an empty
// string means the product has no CFOP for this purpose, and nullopt means the purpose has no rule
// here, so the item's present CFOP is left alone. For example, finalidade 3 with a customer in
// another state gives devolucao_outra_uf.
std::optional<QString> cfopPorFinalidade(const CfopsProduto &p, int finalidade, bool mesma_uf_cliente)
{
    switch (finalidade) {
    case 0: return mesma_uf_cliente ? p.consumidor : p.venda_outra_uf;
    case 3: return mesma_uf_cliente ? p.devolucao : p.devolucao_outra_uf;
    case 9: return mesma_uf_cliente ? p.garantia : p.garantia_outra_uf;
    default: return std::nullopt;
    }
}

QString textoReducaoBase(Currency reducao)
{
    // "90", "33,33": the reduction with the decimals it has.
    QString pct = reducao.toBr(2, false);
    // Just a whole percentage is shortened: 90 reads "90,00" and loses three characters to become
    // "90", while 33.33 stays "33,33" and 33.50 stays "33,50".
    if (pct.endsWith(QLatin1String(",00")))
        pct.chop(3);
    // The argument replaces "%1" and the percent sign after it stays in the text, so 90 gives "EM
    // 90% CONFORME".
    return QStringLiteral("BASE DE CALCULO DO ICMS REDUZIDO EM %1% CONFORME ARTIGO XI DO ANEXO II DO RICMS.").arg(pct);
}

namespace {



// Keeps the Currency type inside the QVariant, so amounts enter the row as Currency and not as a
// floating-point number.
QVariant var(Currency c) { return QVariant::fromValue(c); }

const char *const selectItem =
    "select i.*, m.mat_003 as descricao_material, m.mat_004 as codigo_material, "
    "(select se.quantidade from setor_estoque_material se where se.id_material = m.mat_001 and se.id_setor = m.id_setor "
    "  and se.id_empresa = m.emp_001) as estoque, "
    "(select u.uni_003 from unidades u where u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001) as unidade_produto, "
    "m.ncm as ncm_produto, coalesce(m.redbasecalcicms, 0) as reducao_produto, "
    "(select cfop_descricao from cfop where cfop_codigo = i.cfop) as cfop_descricao, "
    "(select icm_descricao from cst_icms where icm_codigo = i.cst) as cst_descricao, "
    "(select cso_descricao from csosn_icms where cso_codigo = i.csosn) as cso_descricao, "
    "(select pis_descricao from cst_pis where pis_codigo = i.cst_pis) as cst_pis_descricao, "
    "(select cof_descricao from cst_cofins where cof_codigo = i.cst_cofins) as cst_cofins_descricao, "
    "(select cest_descricao from cest where cest_codigo = i.cest limit 1) as cest_descricao, "
    "i.quantidade * i.valor_unitario as valor_subtotal, "
    "case when i.quantidade * i.valor_unitario > 0 "
    "  then round(i.valor_desconto / (i.quantidade * i.valor_unitario + i.valor_despesas) * 100, 4) else 0 end "
    "  as valor_desconto_perc "
    "from nota_saida_item i left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
    "where i.item = :item and i.id_nota_saida = :id_nota_saida and i.id_empresa = :id_empresa";

// Code columns with their description: table, code column, description column, description field, label.
struct CodigoTabela {
    // The table and column names are joined into SQL text by acBuscaCodigo, so they must stay
    // constants of the program. The label is used in the "not found" warning and the legend in the
    // lookup's caption and the button's hint.
    const char *coluna, *tabela, *colCodigo, *colDescricao, *campoDescricao, *rotulo, *botao, *legenda;
};
// The constructor picks these rows by index, 0 to 4, when it makes the lookup buttons. Changing
// the order would put a button beside the wrong field, so a new code belongs at the end.
const CodigoTabela codigos[] = {
    {"cst", "cst_icms", "icm_codigo", "icm_descricao", "cst_descricao", "CST", "btBuscaCST", "CST"},
    {"csosn", "csosn_icms", "cso_codigo", "cso_descricao", "cso_descricao", "CSOSN", "btBuscaCSOSN", "CSOSN"},
    {"cst_pis", "cst_pis", "pis_codigo", "pis_descricao", "cst_pis_descricao", "CST", "btBuscaCSTPIS", "CST PIS"},
    {"cst_cofins", "cst_cofins", "cof_codigo", "cof_descricao", "cst_cofins_descricao", "CST", "btBuscaCSTCOFINS",
     "CST COFINS"},
    {"cest", "cest", "cest_codigo", "cest_descricao", "cest_descricao", "CEST", "btBuscaCEST", "CEST"},
};


} // namespace

// An id_tabela of 0 opens a new item, another value the stored item with that number in the note.
// The order matters: the query is defined, the editors are created and bound, the note's data is
// read, and then the row is opened and loaded into the editors.
TfrmDetalheNotaSaidaItem::TfrmDetalheNotaSaidaItem(QWidget *owner, int id_nota, int id_tabela)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("item"), QStringLiteral("id_situacao"), id_tabela, false, false,
                                false, QStringLiteral("id_nota_saida"), id_nota),
      m_idNota(id_nota)
{
    setWindowTitle(QStringLiteral("Nota Fiscal de Saída - Item"));
    DefineCadastro(QString::fromLatin1(selectItem), QStringLiteral("nota_saida_item"), QStringLiteral("id_empresa"));
    auto *grid = new QGridLayout(pnPrincipal);
    // The grid has three label and editor pairs to a row, so pair n uses grid columns 2n and 2n +
    // 1. The lambdas below share these two counters, and fields land on the form in the order in
    // which they are created.
    int linha = 0, coluna = 0;
    // A code's description takes the rest of its code's row, so that a long one ("Venda de mercadoria adquirida
    // ou recebida de terceiros") shows whole.
    bool descricaoLarga = false;
    // Places a label and its widget at the current position and moves on, wrapping after the third
    // pair. A wide field uses up the rest of the row and clears its flag, so the request holds for
    // one field.
    auto poe = [&](const QString &rotulo, QWidget *w) {
        if (descricaoLarga) {
            descricaoLarga = false;
            // Room for the official texts of the codes, in capitals as the tables keep them.
            w->setMinimumWidth(w->fontMetrics().horizontalAdvance(
                                   QStringLiteral("TRIBUTADA PELO SIMPLES NACIONAL SEM PERMISSÃO DE CRÉDITO"))
                               + 16);
            grid->addWidget(new QLabel(rotulo, pnPrincipal), linha, coluna * 2);
            // The span reaches the last of the six grid columns: after a code in pair 0 the
            // description starts at column 3 and spans 3, and at the start of a row it starts at
            // column 1 and spans 5.
            grid->addWidget(w, linha, coluna * 2 + 1, 1, 5 - coluna * 2);
            coluna = 0;
            ++linha;
            return;
        }
        grid->addWidget(new QLabel(rotulo, pnPrincipal), linha, coluna * 2);
        grid->addWidget(w, linha, coluna * 2 + 1);
        if (++coluna == 3) {
            coluna = 0;
            ++linha;
        }
    };
    // The next code starts a row of its own and its description follows it on that row.
    auto codigoComDescricao = [&] {
        // At the start of a row nothing is done, which avoids an empty row. The codes from CST to
        // CEST need no call because the wide description before each of them has already ended its
        // row.
        if (coluna != 0) {
            coluna = 0;
            ++linha;
        }
    };
    auto larga = [&] { descricaoLarga = true; };
    // The lookup button of a field sits beside it: the one made here is placed by the next edit().
    QPushButton *botaoSeguinte = nullptr;
    // Must be called before the edit() it belongs to: the button waits in botaoSeguinte until
    // then.
    auto botao = [&](const char *nome, const QString &dica) {
        botaoSeguinte = new QPushButton(QStringLiteral("..."), pnPrincipal);
        botaoSeguinte->setObjectName(QString::fromLatin1(nome));
        botaoSeguinte->setToolTip(dica);
        return botaoSeguinte;
    };
    // Creates an editor, places it and binds it to a column. A non-empty rotuloObrig is handed to
    // the binding together with a true flag. Read-only fields get no change handler, since their
    // values come from lookups or from the calculation.
    auto edit = [&](const char *nome, const QString &rotulo, const QString &col, const QString &rotuloObrig = {},
                    bool somenteLeitura = false) {
        auto *e = new QLineEdit(pnPrincipal);
        e->setObjectName(QString::fromLatin1(nome));
        // The exchange takes the waiting button and resets the pointer at once, otherwise the
        // following fields would claim the same button.
        poe(rotulo, botaoSeguinte ? campoComBotao(pnPrincipal, e, std::exchange(botaoSeguinte, nullptr)) : e);
        Vincula(e, col, rotuloObrig, !rotuloObrig.isEmpty());
        e->setReadOnly(somenteLeitura);
        if (!somenteLeitura)
            connect(e, &QLineEdit::editingFinished, this, [this, col] { guarded([&] { campoAlterado(col); }); });
        return e;
    };
    auto spin = [&](const char *nome, const QString &rotulo, const QString &col, int decimais) {
        auto *e = new QDoubleSpinBox(pnPrincipal);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDecimals(decimais);
        // The spin box's default maximum of 99.99 would cut larger quantities and prices. The
        // lower limit keeps negative values from being typed.
        e->setRange(0, 999999999);
        poe(rotulo, e);
        Vincula(e, col);
        connect(e, &QDoubleSpinBox::editingFinished, this, [this, col] { guarded([&] { campoAlterado(col); }); });
        return e;
    };
    QPushButton *btBuscaMaterial = botao("btBuscaMaterial", QStringLiteral("Buscar produto"));
    edIdMaterial = edit("edIdMaterial", QStringLiteral("Produto"), QStringLiteral("id_material"), QStringLiteral("ID Material"));
    edCodigoMaterial = edit("edCodigoMaterial", QStringLiteral("Código"), QStringLiteral("codigo_material"), {}, true);
    codigoComDescricao();
    larga();
    edDescricao = edit("edDescricao", QStringLiteral("Descrição"), QStringLiteral("descricao_material"), {}, true);
    edEstoque = edit("edEstoque", QStringLiteral("Estoque"), QStringLiteral("estoque"), {}, true);
    edUnidade = edit("edUnidade", QStringLiteral("Unidade"), QStringLiteral("unidade"), QStringLiteral("Unidade"), true);
    edNcm = edit("edNcm", QStringLiteral("NCM"), QStringLiteral("ncm"), QStringLiteral("NCM"));
    QPushButton *btBuscaCfop = botao("btBuscaCFOP", QStringLiteral("Buscar CFOP"));
    codigoComDescricao();
    edCfop = edit("edCfop", QStringLiteral("CFOP"), QStringLiteral("cfop"));
    larga();
    edCfopDescricao = edit("edCfopDescricao", QStringLiteral("Descrição CFOP"), QStringLiteral("cfop_descricao"), {}, true);
    // The lookup button of a code column, named and captioned after its table row.
    auto botaoCodigo = [&](const CodigoTabela &c) {
        QPushButton *b = botao(c.botao, QStringLiteral("Buscar ") + QString::fromUtf8(c.legenda));
        const QString coluna = QString::fromLatin1(c.coluna);
        connect(b, &QPushButton::clicked, this, [this, coluna] { guarded([&] { acBuscaCodigo(coluna); }); });
    };
    botaoCodigo(codigos[0]);
    edCst = edit("edCst", QStringLiteral("CST"), QStringLiteral("cst"), QStringLiteral("CST"));
    larga();
    edCstDescricao = edit("edCstDescricao", QStringLiteral("Descrição CST"), QStringLiteral("cst_descricao"), {}, true);
    botaoCodigo(codigos[1]);
    edCsosn = edit("edCsosn", QStringLiteral("CSOSN"), QStringLiteral("csosn"), QStringLiteral("csosn"));
    larga();
    edCsosnDescricao = edit("edCsosnDescricao", QStringLiteral("Descrição CSOSN"), QStringLiteral("cso_descricao"), {}, true);
    botaoCodigo(codigos[2]);
    edCstPis = edit("edCstPis", QStringLiteral("CST PIS"), QStringLiteral("cst_pis"), QStringLiteral("CST PIS"));
    larga();
    edCstPisDescricao = edit("edCstPisDescricao", QStringLiteral("Descrição CST PIS"), QStringLiteral("cst_pis_descricao"), {}, true);
    botaoCodigo(codigos[3]);
    edCstCofins = edit("edCstCofins", QStringLiteral("CST COFINS"), QStringLiteral("cst_cofins"), QStringLiteral("CST COFINS"));
    larga();
    edCstCofinsDescricao = edit("edCstCofinsDescricao", QStringLiteral("Descrição CST COFINS"), QStringLiteral("cst_cofins_descricao"), {}, true);
    botaoCodigo(codigos[4]);
    edCest = edit("edCest", QStringLiteral("CEST"), QStringLiteral("cest"));
    larga();
    edCestDescricao = edit("edCestDescricao", QStringLiteral("Descrição CEST"), QStringLiteral("cest_descricao"), {}, true);
    edQuantidade = spin("edQuantidade", QStringLiteral("Quantidade"), QStringLiteral("quantidade"), 3);
    edValorUnitario = spin("edValorUnitario", QStringLiteral("Valor Unitário"), QStringLiteral("valor_unitario"), 4);
    edSubtotal = edit("edSubtotal", QStringLiteral("Subtotal"), QStringLiteral("valor_subtotal"), {}, true);
    edDesconto = edit("edDesconto", QStringLiteral("Desconto"), QStringLiteral("valor_desconto"));
    edDescontoPerc = edit("edDescontoPerc", QStringLiteral("Desconto %"), QStringLiteral("valor_desconto_perc"), {}, true);
    edDespesas = edit("edDespesas", QStringLiteral("Despesas"), QStringLiteral("valor_despesas"));
    edTotal = edit("edTotal", QStringLiteral("Total"), QStringLiteral("valor_total"), {}, true);
    edPesoBruto = spin("edPesoBruto", QStringLiteral("Peso Bruto"), QStringLiteral("peso_unitario_bruto"), 3);
    edPesoLiquido = spin("edPesoLiquido", QStringLiteral("Peso Líquido"), QStringLiteral("peso_unitario_liquido"), 3);
    edIcmsAliq = edit("edIcmsAliq", QStringLiteral("ICMS %"), QStringLiteral("icms_aliq"));
    edIcmsReducao = edit("edIcmsReducao", QStringLiteral("Redução Base %"), QStringLiteral("icms_aliq_reducao"));
    edBaseIcms = edit("edBaseIcms", QStringLiteral("Base ICMS"), QStringLiteral("valor_base_icms"));
    edValorIcms = edit("edValorIcms", QStringLiteral("Valor ICMS"), QStringLiteral("valor_icms"));
    edIcmsIsento = edit("edIcmsIsento", QStringLiteral("ICMS Isento"), QStringLiteral("valor_icms_isento"));
    edMvaSt = edit("edMvaSt", QStringLiteral("MVA ST"), QStringLiteral("mvast"));
    edIcmsAliqSub = edit("edIcmsAliqSub", QStringLiteral("ICMS ST %"), QStringLiteral("icms_aliq_sub"));
    edBaseIcmsSub = edit("edBaseIcmsSub", QStringLiteral("Base ICMS ST"), QStringLiteral("valor_base_icms_sub"));
    edValorIcmsSub = edit("edValorIcmsSub", QStringLiteral("Valor ICMS ST"), QStringLiteral("valor_icms_sub"));
    edIpiAliq = edit("edIpiAliq", QStringLiteral("IPI %"), QStringLiteral("ipi_aliq"));
    edBaseIpi = edit("edBaseIpi", QStringLiteral("Base IPI"), QStringLiteral("valor_base_ipi"));
    edValorIpi = edit("edValorIpi", QStringLiteral("Valor IPI"), QStringLiteral("valor_ipi"));
    edPisAliq = edit("edPisAliq", QStringLiteral("PIS %"), QStringLiteral("pis_aliq"));
    edCofinsAliq = edit("edCofinsAliq", QStringLiteral("COFINS %"), QStringLiteral("cofins_aliq"));
    edBasePisCofins = edit("edBasePisCofins", QStringLiteral("Base PIS/COFINS"), QStringLiteral("valor_base_pis_cofins"));
    edValorPis = edit("edValorPis", QStringLiteral("Valor PIS"), QStringLiteral("valor_pis"));
    edValorCofins = edit("edValorCofins", QStringLiteral("Valor COFINS"), QStringLiteral("valor_cofins"));
    edCodigoAnp = edit("edCodigoAnp", QStringLiteral("Código ANP"), QStringLiteral("codigo_anp"));
    edComplemento = edit("edComplemento", QStringLiteral("Complemento"), QStringLiteral("complemento_descricao"));
    ckEfetuar = new QCheckBox(QStringLiteral("Efetuar cálculos de bases e impostos automaticamente"), pnPrincipal);
    ckEfetuar->setObjectName(QStringLiteral("ckEfetuar"));
    dsCadastro.vinculaMarca(ckEfetuar, QStringLiteral("efetuar_calculos"), true, false);
    // Not bound to a column, so the choice is not stored with the item and the box starts unticked
    // each time the dialog is built.
    optValorManual = new QCheckBox(QStringLiteral("Valores Manuais"), pnPrincipal);
    optValorManual->setObjectName(QStringLiteral("optValorManual"));
    // The last field may leave its row partly filled, so the boxes go one row below it and the
    // regime warning two.
    grid->addWidget(ckEfetuar, linha + 1, 0, 1, 4);
    grid->addWidget(optValorManual, linha + 1, 4, 1, 2);
    // Without the company's tax regime (CRT) the ICMS is not calculated: the missing setting is named.
    // Two lines of its own (a text the label breaks itself is not given the height of its lines by the form).
    lbSemRegime = new QLabel(QStringLiteral("A empresa não tem o regime tributário (CRT) informado: o ICMS não é calculado.\n"
                                            "Informe-o em \"CONFIGURAÇÃO PRINCIPAL\" > \"Empresa\", campo \"Regime tributário\"."),
                             pnPrincipal);
    lbSemRegime->setObjectName(QStringLiteral("lbSemRegime"));
    lbSemRegime->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    lbSemRegime->hide();
    grid->addWidget(lbSemRegime, linha + 2, 0, 1, 6);
    conecta(btBuscaMaterial, this, &TfrmDetalheNotaSaidaItem::acBuscaMaterial);
    conecta(btBuscaCfop, this, &TfrmDetalheNotaSaidaItem::acBuscaCFOP);
    // The ICMS CST is shown with its two digits ("00").
    auto doisDigitos = [this] {
        // Setting the text fires textChanged again, but "00" has two digits and no longer matches,
        // so the repetition ends there.
        static const QRegularExpression umDigito(QStringLiteral("^[0-9]$"));
        if (umDigito.match(edCst->text()).hasMatch())
            edCst->setText(QLatin1Char('0') + edCst->text());
    };
    // While the field has the focus the text is left alone: typing "4" on the way to "40" would
    // otherwise turn into "04". Leaving the field pads it through editingFinished.
    connect(edCst, &QLineEdit::textChanged, this, [this, doisDigitos] {
        if (!edCst->hasFocus())
            doisDigitos();
    });
    connect(edCst, &QLineEdit::editingFinished, this, doisDigitos);
    // clicked is emitted for the user's action and not when the program sets the box. With
    // toggled, loading a row into the editors could run the handler and zero its taxes.
    connect(ckEfetuar, &QCheckBox::clicked, this, [this] { guarded([&] { ckEfetuarClick(); }); });
    connect(optValorManual, &QCheckBox::clicked, this, [this] { guarded([&] { optValorManualClick(); }); });
    // The total was created read-only and so has no general change handler; this connection is
    // what makes a typed total count.
    connect(edTotal, &QLineEdit::editingFinished, this, [this] { guarded([&] { edTotalExit(); }); });
    // Leaving the ICMS rate runs its own handler, which reads the fields first (one refusal, not two).
    disconnect(edIcmsAliq, &QLineEdit::editingFinished, this, nullptr);
    // Has to come after the disconnect, which removes all of this dialog's connections to that
    // signal and would drop this one too.
    connect(edIcmsAliq, &QLineEdit::editingFinished, this, [this] { guarded([&] { edIcmsAliqExit(); }); });
    teclas()->enterComoTab = true;

    // The note, its customer and company.
    const Result r = conexao().exec(
        QStringLiteral("select coalesce(e.crt_codigo,0), n.cfop, n.finalidade, "
                       "upper(coalesce(est.est_003,'')) = upper(coalesce(c.uf,'')) "
                       "from nota_saida n join clientes c on c.cli_001 = n.id_cliente and c.emp_001 = n.id_empresa "
                       "join empresas e on e.emp_001 = n.id_empresa "
                       "left join cidades cid on cid.cid_001 = e.cid_001 left join estados est on est.est_001 = cid.est_001 "
                       "where n.id_nota_saida = :id and n.id_empresa = :emp"),
        Params{{QStringLiteral("id"), id_nota}, {QStringLiteral("emp"), RecProj().iEmp}});
    // The joins on customer and company are inner ones, so a note lacking either gives no row. The
    // members then keep their initial values and the regime warning stays hidden.
    if (!r.isEmpty()) {
        regime_empresa = r.field(0, 0).asInt();
        lbSemRegime->setVisible(regime_empresa == 0);
        cfop_nota = r.field(0, 1).asString();
        finalidade_nota = r.field(0, 2).asInt();
        // Missing states compare as empty texts: if both are missing they count as equal and the
        // in-state CFOPs are chosen; if one is missing they differ.
        mesma_uf_cliente = r.field(0, 3).asBool();
    }
    // qrCadastroCalcFields returns at once while this is set, so it has to be false before the row
    // is opened and edited.
    flag_calculando = false;
    AbreCadastro();
    if (id_tabela != 0) {
        // The handlers do nothing unless the row is in edit mode, so a stored item is put into it
        // at once. The product's unit is taken when there is one; an item without a product match
        // keeps the unit it was saved with.
        qrCadastro.edit();
        // A saved item always takes the product's current unit; an empty NCM the product's.
        if (!qrCadastro.asString(QStringLiteral("unidade_produto")).isEmpty())
            qrCadastro.setValue(QStringLiteral("unidade"), qrCadastro.value(QStringLiteral("unidade_produto")));
        if (qrCadastro.asString(QStringLiteral("ncm")).isEmpty())
            qrCadastro.setValue(QStringLiteral("ncm"), qrCadastro.value(QStringLiteral("ncm_produto")));
        // The values above were set in the row alone. Without this reload the editors would still
        // show the old ones, and the next read of the editors would write those back.
        dsCadastro.carrega();
    }
    // Gives the subtotal and total their starting read-only state, since clicked has not fired
    // yet.
    optValorManualClick();
}

// Fills the defaults of a new item. Its number is the next one within this note and company, and
// amounts and rates start at zero instead of null, so the calculation begins with defined values.
// The choice of automatic calculation is taken from the note editor.
void TfrmDetalheNotaSaidaItem::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("id_nota_saida"), m_idNota);
    qrCadastro.setValue(QStringLiteral("item"),
                        proximoItem(conexao(), TipoNota::Saida, QStringLiteral("nota_saida_item"), m_idNota, RecProj().iEmp));
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
    qrCadastro.setValue(QStringLiteral("efetuar_calculos"),
                        frmDetalheNotaSaida ? frmDetalheNotaSaida->ultima_flag_efetuar() : true);
    qrCadastro.setValue(QStringLiteral("quantidade"), QVariant::fromValue(Currency::fromInt(1)));
    for (const char *c : {"valor_unitario", "valor_desconto", "valor_despesas", "valor_total", "valor_frete",
                          "valor_seguro", "peso_unitario_bruto", "peso_unitario_liquido", "icms_aliq",
                          "icms_aliq_reducao", "valor_base_icms", "valor_icms", "mvast", "icms_aliq_sub",
                          "valor_base_icms_sub", "valor_icms_sub", "valor_icms_isento", "valor_icms_nao_trib",
                          "ipi_aliq", "valor_base_ipi", "valor_ipi", "pis_aliq", "cofins_aliq",
                          "valor_base_pis_cofins", "valor_pis", "valor_cofins"})
        qrCadastro.setValue(QString::fromLatin1(c), var(Currency()));
    qrCadastro.setValue(QStringLiteral("tipo_ipi"), 0);
    qrCadastro.setValue(QStringLiteral("b_icms_retido"), false);
}

// Copies the row, not the editors, so the editors must have been read into it with
// dsCadastro.grava() first. Freight and insurance have no editor here but are passed on as the row
// holds them.
ItemNota TfrmDetalheNotaSaidaItem::leItem() const
{
    ItemNota it;
    auto m = [this](const char *c) { return moeda(qrCadastro.value(QString::fromLatin1(c))); };
    it.quantidade = quantidade(qrCadastro.value(QStringLiteral("quantidade")));
    it.valor_unitario = m("valor_unitario");
    it.valor_desconto = m("valor_desconto");
    it.valor_despesas = m("valor_despesas");
    it.valor_frete = m("valor_frete");
    it.valor_seguro = m("valor_seguro");
    it.reducao_produto = m("reducao_produto");
    it.cst = qrCadastro.asInt(QStringLiteral("cst"));
    it.csosn = qrCadastro.asInt(QStringLiteral("csosn"));
    it.cst_pis = qrCadastro.asInt(QStringLiteral("cst_pis"));
    it.cst_cofins = qrCadastro.asInt(QStringLiteral("cst_cofins"));
    it.cfop = qrCadastro.asString(QStringLiteral("cfop"));
    it.icms_aliq = m("icms_aliq");
    it.icms_aliq_reducao = m("icms_aliq_reducao");
    it.valor_base_icms = m("valor_base_icms");
    it.valor_icms = m("valor_icms");
    it.pis_aliq = m("pis_aliq");
    it.cofins_aliq = m("cofins_aliq");
    it.valor_base_pis_cofins = m("valor_base_pis_cofins");
    it.valor_pis = m("valor_pis");
    it.valor_cofins = m("valor_cofins");
    it.valor_total = m("valor_total");
    const QVariant ef = qrCadastro.value(QStringLiteral("efetuar_calculos"));
    // An invalid value, meaning no flag at all, counts as automatic calculation; a valid one
    // decides by its content.
    it.efetuar_calculos = !ef.isValid() || ef.toBool();
    return it;
}

// Writes back the amounts, the base reduction and the discount percentage. The rates of ICMS, PIS
// and COFINS are not among them, so what was typed or came from the product stays in the row.
void TfrmDetalheNotaSaidaItem::gravaItem(const ItemNota &it)
{
    // Unchanged values are not written again. A null is written even if it compares equal, so that
    // a calculated 0.00 replaces it.
    auto set = [this](const char *c, Currency v) {
        if (moeda(qrCadastro.value(QString::fromLatin1(c))) != v || qrCadastro.value(QString::fromLatin1(c)).isNull())
            qrCadastro.setValue(QString::fromLatin1(c), var(v));
    };
    set("icms_aliq_reducao", it.icms_aliq_reducao);
    set("valor_base_icms", it.valor_base_icms);
    set("valor_icms", it.valor_icms);
    set("valor_base_pis_cofins", it.valor_base_pis_cofins);
    set("valor_pis", it.valor_pis);
    set("valor_cofins", it.valor_cofins);
    set("valor_total", it.valor_total);
    set("valor_subtotal", it.valor_subtotal);
    set("valor_desconto_perc", it.valor_desconto_perc);
}

// Recalculates the row from its own present values. The flag stops re-entry: if writing a result
// brings control back here, the inner call returns instead of calculating without end. A row that
// is not being edited is left as it is.
void TfrmDetalheNotaSaidaItem::qrCadastroCalcFields()
{
    if (flag_calculando)
        return;
    flag_calculando = true;
    if (qrCadastro.editando()) {
        ItemNota it = leItem();
        CalculaItemSaida(it, regime_empresa, optValorManual->isChecked());
        gravaItem(it);
    }
    flag_calculando = false;
}

// The common path for a typed or looked-up value, and the order counts: the old value is kept, a
// numeric code is checked, the editors are read, dependent fields are refilled, and then the row
// is calculated and shown. A handler that refuses the value throws Abort, which skips the last two
// steps.
void TfrmDetalheNotaSaidaItem::campoAlterado(const QString &coluna)
{
    if (!qrCadastro.editando())
        return;
    // Must be taken before grava() puts the editor's text into the row, or the comparison below
    // would find no change.
    const QVariant antes = qrCadastro.value(coluna);
    if (ehChaveNumerica(coluna))
        verificaCodigoNumerico(qobject_cast<QLineEdit *>(dsCadastro.controleDe(coluna)), antes);
    dsCadastro.grava();
    // Leaving a field without changing it must not run the lookups: passing through the product
    // field would otherwise replace a price or tax rate typed for this item with the product's.
    // The recalculation below runs in either case.
    if (qrCadastro.value(coluna) != antes) {
        if (coluna == QLatin1String("id_material"))
            materialAlterado();
        else if (coluna == QLatin1String("cfop"))
            cfopAlterado();
        else
            codigoAlterado(coluna);
    }
    qrCadastroCalcFields();
    dsCadastro.carrega();
}

// Loads the defaults of a newly chosen product into the row, replacing the item's codes, rates and
// price. The results are read by position, so a column added in the middle of the select shifts
// the indexes below. An emptied product field returns early and leaves the other fields as they
// are.
void TfrmDetalheNotaSaidaItem::materialAlterado()
{
    const QVariant id = qrCadastro.value(QStringLiteral("id_material"));
    if (!id.isValid() || id.toString().isEmpty())
        return;
    const Result r = conexao().exec(
        QStringLiteral("select m.mat_004, m.mat_003, m.ncm, m.sit_001, u.uni_003, m.cst_consumidor, m.cfop_consumidor, "
                       "m.cfop_venda_outra_uf, m.cfop_devolucao, m.cfop_devolucao_outra_uf, m.cfop_garantia, "
                       "m.cfop_garantia_outra_uf, m.cso_codigo, m.cest, coalesce(m.icms,0), coalesce(m.ipi,0), "
                       "coalesce(m.pis,0), coalesce(m.cofins,0), m.mat_008, m.pis_codigo_saida, m.cof_codigo_saida, "
                       "m.codigo_anp, (select se.quantidade from setor_estoque_material se where se.id_material = m.mat_001 "
                       " and se.id_setor = m.id_setor and se.id_empresa = m.emp_001), coalesce(m.redbasecalcicms, 0) "
                       "from materiais m join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                       "where m.mat_001 = :id and m.emp_001 = :emp"),
        Params{{QStringLiteral("id"), id.toInt()}, {QStringLiteral("emp"), RecProj().iEmp}});
    // Does not return: it clears the product, shows that, tells the user and throws. The lines
    // after an empty result rely on this, as they read row 0 without another test.
    auto limpa = [this](const QString &msg) {
        qrCadastro.setValue(QStringLiteral("id_material"), QVariant());
        dsCadastro.carrega();
        informacao(msg);
        throw Abort();
    };
    // The unit is joined with an inner join, so a product without a matching unit is also reported
    // as not found.
    if (r.isEmpty())
        limpa(QStringLiteral("Produto não encontrado!"));
    if (r.field(0, 3).asInt() == 3)
        limpa(QStringLiteral("Não é possível adicionar estes item pois o produto encontra-se inativo!"));
    auto v = [&](int c) { return r.field(0, c).value(); };
    qrCadastro.setValue(QStringLiteral("codigo_material"), v(0));
    qrCadastro.setValue(QStringLiteral("descricao_material"), v(1));
    qrCadastro.setValue(QStringLiteral("estoque"), v(22));
    qrCadastro.setValue(QStringLiteral("unidade"), v(4));
    qrCadastro.setValue(QStringLiteral("ncm"), v(2));
    qrCadastro.setValue(QStringLiteral("cst"), v(5));
    qrCadastro.setValue(QStringLiteral("cest"), v(13));
    qrCadastro.setValue(QStringLiteral("csosn"), v(12));
    qrCadastro.setValue(QStringLiteral("cst_pis"), v(19));
    qrCadastro.setValue(QStringLiteral("cst_cofins"), v(20));
    qrCadastro.setValue(QStringLiteral("icms_aliq"), var(r.field(0, 14).asCurrency()));
    qrCadastro.setValue(QStringLiteral("ipi_aliq"), var(r.field(0, 15).asCurrency()));
    qrCadastro.setValue(QStringLiteral("pis_aliq"), var(r.field(0, 16).asCurrency()));
    qrCadastro.setValue(QStringLiteral("cofins_aliq"), var(r.field(0, 17).asCurrency()));
    // The product's base reduction, which the item keeps unless another is typed.
    qrCadastro.setValue(QStringLiteral("reducao_produto"), var(r.field(0, 23).asCurrency()));
    qrCadastro.setValue(QStringLiteral("icms_aliq_reducao"), var(r.field(0, 23).asCurrency()));
    qrCadastro.setValue(QStringLiteral("valor_unitario"), var(r.field(0, 18).asCurrency()));
    qrCadastro.setValue(QStringLiteral("codigo_anp"), v(21));
    // Setting a code in the row does not fetch its description, so each is looked up here. An
    // empty code just clears its description, while one that is not in its table aborts the load
    // before the CFOP is chosen.
    for (const char *c : {"cst", "cest", "csosn", "cst_pis", "cst_cofins"})
        codigoAlterado(QString::fromLatin1(c));
    // The six codes are passed by position: result columns 6 to 11 must stay in the order of the
    // members of CfopsProduto.
    const CfopsProduto p{r.field(0, 6).asString(), r.field(0, 7).asString(), r.field(0, 8).asString(),
                         r.field(0, 9).asString(), r.field(0, 10).asString(), r.field(0, 11).asString()};
    // An empty code clears the item's CFOP, which lets the note's CFOP take its place below. With
    // a purpose that has no rule, a CFOP already on the item stays and the note's is used just
    // when there is none.
    if (const auto cfop = cfopPorFinalidade(p, finalidade_nota, mesma_uf_cliente))
        qrCadastro.setValue(QStringLiteral("cfop"), cfop->isEmpty() ? QVariant() : QVariant(*cfop));
    if (qrCadastro.asString(QStringLiteral("cfop")).isEmpty() && !cfop_nota.isEmpty())
        qrCadastro.setValue(QStringLiteral("cfop"), cfop_nota);
    // Runs last on purpose: for CFOPs 1917 and 2917 it replaces the CST and CSOSN that came from
    // the product. Called before those were set, it would lose its values to theirs.
    cfopAlterado();
}

// Fetches the description of the row's CFOP and applies the codes that depend on it. An empty CFOP
// is allowed and clears the description.
void TfrmDetalheNotaSaidaItem::cfopAlterado()
{
    const QString cfop = qrCadastro.asString(QStringLiteral("cfop"));
    if (cfop.isEmpty()) {
        qrCadastro.setValue(QStringLiteral("cfop_descricao"), QVariant());
        return;
    }
    const Result r = conexao().exec(QStringLiteral("select cfop_descricao from cfop where cfop_codigo = :c"),
                                    Params{{QStringLiteral("c"), cfop}});
    // An unknown code is removed from the row and the editors are reloaded before the warning,
    // because the Abort skips the reload at the end of campoAlterado.
    if (r.isEmpty()) {
        qrCadastro.setValue(QStringLiteral("cfop_descricao"), QVariant());
        qrCadastro.setValue(QStringLiteral("cfop"), QVariant());
        dsCadastro.carrega();
        aviso(QStringLiteral("CFOP não encontrada(o)!"));
        throw Abort();
    }
    qrCadastro.setValue(QStringLiteral("cfop_descricao"), r.field(0, 0).value());
    // These two CFOPs fix the tax codes whatever the product says, and both descriptions are
    // looked up again to match.
    if (cfop == QLatin1String("1917") || cfop == QLatin1String("2917")) {
        qrCadastro.setValue(QStringLiteral("cst"), 40);
        qrCadastro.setValue(QStringLiteral("csosn"), 400);
        codigoAlterado(QStringLiteral("cst"));
        codigoAlterado(QStringLiteral("csosn"));
    }
}

// Refreshes the description of one of the five code columns. Any other column finds no entry in
// the table and nothing happens, which lets campoAlterado call this for ordinary fields too.
void TfrmDetalheNotaSaidaItem::codigoAlterado(const QString &coluna)
{
    for (const CodigoTabela &c : codigos) {
        if (coluna != QLatin1String(c.coluna))
            continue;
        const QString campoDesc = QString::fromLatin1(c.campoDescricao);
        const QString valor = qrCadastro.asString(coluna);
        if (valor.isEmpty()) {
            qrCadastro.setValue(campoDesc, QVariant());
            return;
        }
        const auto descricao = descricaoCodigo(c.tabela, c.colCodigo, c.colDescricao, valor);
        // No description means that the code does not exist: code and description are both
        // cleared, so an unknown code cannot stay in the row.
        if (!descricao) {
            qrCadastro.setValue(campoDesc, QVariant());
            qrCadastro.setValue(coluna, QVariant());
            dsCadastro.carrega();
            aviso(QString::fromUtf8(c.rotulo) + QStringLiteral(" não encontrada(o)!"));
            throw Abort();
        }
        qrCadastro.setValue(campoDesc, *descricao);
        return;
    }
}

// Zeroes bases, rates and amounts, but leaves the tax codes, quantity, price and total. Since the
// rates go as well, switching automatic calculation on again does not restore them: they have to
// be typed, or the product changed.
void TfrmDetalheNotaSaidaItem::LimpaTributos()
{
    for (const char *c : {"icms_aliq", "valor_base_icms", "icms_aliq_reducao", "valor_icms", "mvast",
                          "valor_base_icms_sub", "valor_icms_sub", "valor_base_ipi", "ipi_aliq", "valor_ipi",
                          "valor_base_pis_cofins", "pis_aliq", "valor_pis", "cofins_aliq", "valor_cofins"})
        qrCadastro.setValue(QString::fromLatin1(c), var(Currency()));
}

// The editors are read first and reloaded last. If the taxes were cleared before the reading, the
// old texts in the editors would overwrite the zeros.
void TfrmDetalheNotaSaidaItem::ckEfetuarClick()
{
    if (!qrCadastro.editando())
        return;
    dsCadastro.grava();
    qrCadastro.setValue(QStringLiteral("efetuar_calculos"), ckEfetuar->isChecked());
    if (!ckEfetuar->isChecked())
        LimpaTributos();
    qrCadastroCalcFields();
    dsCadastro.carrega();
}

// Just opens or closes the two fields for typing; the row is not touched, and the new setting
// takes part in the next calculation.
void TfrmDetalheNotaSaidaItem::optValorManualClick()
{
    const bool manual = optValorManual->isChecked();
    edSubtotal->setReadOnly(!manual);
    edTotal->setReadOnly(!manual);
}

// In manual mode the typed total also becomes the ICMS base, so a total of 150.00 sets a base of
// 150.00 before the recalculation. Outside it the handler returns, so leaving the field does not
// alter the base.
void TfrmDetalheNotaSaidaItem::edTotalExit()
{
    if (!optValorManual->isChecked() || !qrCadastro.editando())
        return;
    dsCadastro.grava();
    qrCadastro.setValue(QStringLiteral("valor_base_icms"), qrCadastro.value(QStringLiteral("valor_total")));
    qrCadastroCalcFields();
    dsCadastro.carrega();
}

void TfrmDetalheNotaSaidaItem::edIcmsAliqExit()
{
    if (!qrCadastro.editando())
        return;
    // The fields are read (a rate that does not read is refused naming it) and the row recalculated first; the
    // values below are the row's, as the editors show them.
    campoAlterado(QStringLiteral("icms_aliq"));
    const Currency aliq = moeda(qrCadastro.value(QStringLiteral("icms_aliq")));
    // Fills in the ICMS just when the recalculation left none, so a positive amount is kept. A
    // rate of 18 on a base of 200.00 gives 18 * 200 / 100 = 36.00.
    if (moeda(qrCadastro.value(QStringLiteral("valor_icms"))) <= Currency() && aliq > Currency()) {
        qrCadastro.setValue(QStringLiteral("valor_icms"),
                            var(aliq.mul(moeda(qrCadastro.value(QStringLiteral("valor_base_icms")))).divInt(100)));
    }
}

// Offers this company's products with status 4. The id is the first column of the select and is
// not among those displayed; it is what goes into the product field.
void TfrmDetalheNotaSaidaItem::acBuscaMaterial()
{
    if (!qrCadastro.editando())
        return;
    const auto v = busca(this,
                         QStringLiteral("select m.mat_001, m.mat_004, m.mat_003, c.cat_002, u.uni_002, m.mat_008 "
                                        "from materiais m left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
                                        "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001"),
                         {1, 2, 3, 4, 5},
                         {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"),
                          QStringLiteral("Unidade"), QStringLiteral("Preço")},
                         1, QStringLiteral(" m.sit_001 = 4 and m.emp_001 = ") + QString::number(RecProj().iEmp), 800, 500, true);
    if (!v)
        return;
    edIdMaterial->setText(v->toString());
    // Setting the text from the program does not emit editingFinished, so the change handling has
    // to be called here.
    campoAlterado(QStringLiteral("id_material"));
}

// The lookup for the five code columns, driven by their table. The CEST has its own query because
// the NCM is shown beside each code to help the choice; the others list code and description.
void TfrmDetalheNotaSaidaItem::acBuscaCodigo(const QString &coluna)
{
    if (!qrCadastro.editando())
        return;
    for (const CodigoTabela &c : codigos) {
        if (coluna != QLatin1String(c.coluna))
            continue;
        const bool cest = coluna == QLatin1String("cest");
        const QString sql = cest ? QStringLiteral("select cest_codigo, ncm_codigo, cest_descricao from cest")
                                 : QStringLiteral("select %1, %2 from %3")
                                       .arg(QLatin1String(c.colCodigo), QLatin1String(c.colDescricao), QLatin1String(c.tabela));
        const QStringList legendas = cest ? QStringList{QStringLiteral("CEST"), QStringLiteral("NCM"), QStringLiteral("Descrição")}
                                          : QStringList{QString::fromUtf8(c.legenda), QStringLiteral("Descrição")};
        const auto v = busca(this, sql, cest ? QVector<int>{0, 1, 2} : QVector<int>{0, 1}, legendas, 1);
        if (!v)
            return;
        // The choice goes into the editor and not into the row: campoAlterado compares the row
        // before and after reading the editors, and a value already set in the row would look
        // unchanged and skip its lookups.
        if (auto *e = qobject_cast<QLineEdit *>(dsCadastro.controleDe(coluna)))
            e->setText(v->toString());
        campoAlterado(coluna);
        return;
    }
}

void TfrmDetalheNotaSaidaItem::acBuscaCFOP()
{
    if (!qrCadastro.editando())
        return;
    const auto v = busca(this, QStringLiteral("select cfop_codigo, cfop_descricao, cfop_descritivonf from cfop"), {0, 1},
                         {QStringLiteral("CFOP"), QStringLiteral("Descrição")}, 1);
    // Closing the lookup without a choice leaves the item's CFOP as it was.
    if (!v)
        return;
    edCfop->setText(v->toString());
    campoAlterado(QStringLiteral("cfop"));
}

void TfrmDetalheNotaSaidaItem::qrCadastroBeforePost()
{
    TfrmModeloCadastroSimples::qrCadastroBeforePost();
    if (quantidade(qrCadastro.value(QStringLiteral("peso_unitario_liquido")))
        > quantidade(qrCadastro.value(QStringLiteral("peso_unitario_bruto")))) {
        edPesoLiquido->setFocus();
        informacao(QStringLiteral("O peso líquido informado deve ser menor que o peso bruto!"));
        throw Abort();
    }
}

void TfrmDetalheNotaSaidaItem::btSalvarClick()
{
    // Reads the editors once more, as a shortcut or a click may save before the last field's
    // change was handled, and recalculates so that the stored amounts match what was typed.
    if (qrCadastro.editando()) {
        dsCadastro.grava();
        qrCadastroCalcFields();
        dsCadastro.carrega();
    }
    TfrmModeloCadastroSimples::btSalvarClick();
    // Reached when the base save returns normally. An Abort passing out of it skips this line and
    // leaves the dialog open for correction.
    accept();
}

void TfrmDetalheNotaSaidaItem::btCancelarClick()
{
    TfrmModeloCadastroSimples::btCancelarClick();
    // Rejecting also ends in done(), so textoAoFechar runs after a cancel too and sees what the
    // row holds once the base has cancelled.
    reject();
}

// Writes the legal text on reduced ICMS bases into the note when the item closes. Closing the
// window can pass through both closeEvent and done, so m_fechado makes the work happen once.
void TfrmDetalheNotaSaidaItem::textoAoFechar()
{
    if (m_fechado)
        return;
    m_fechado = true;
    // After a cancelled insertion there may be no row left to read, and without a note editor
    // there is nowhere to put the text.
    if (!frmDetalheNotaSaida || !qrCadastro.isOpen() || qrCadastro.isEmpty())
        return;
    const Currency reducao = moeda(qrCadastro.value(QStringLiteral("icms_aliq_reducao")));
    // The text is written for CST 20 with a reduction above zero, and just into an empty field, so
    // what the user wrote is not replaced and a second reduced item adds nothing. With a reduction
    // of 33.33 the note receives "... REDUZIDO EM 33,33% ...".
    if (QStringLiteral("%1").arg(qrCadastro.asInt(QStringLiteral("cst")), 2, 10, QLatin1Char('0')) == QLatin1String("20")
        && reducao > Currency() && frmDetalheNotaSaida->info_complementar().isEmpty())
        frmDetalheNotaSaida->setInfoComplementar(textoReducaoBase(reducao));
}

void TfrmDetalheNotaSaidaItem::closeEvent(QCloseEvent *ev)
{
    // Before the base handler, while the row is still as the user left it.
    textoAoFechar();
    TfrmModeloCadastroSimples::closeEvent(ev);
}

// Accepting and rejecting both pass through here, which covers the closings that send no close
// event.
void TfrmDetalheNotaSaidaItem::done(int r)
{
    textoAoFechar();
    TfrmModeloCadastroSimples::done(r);
}

} // namespace invoices
