/*
 * Loads an NF-e XML file into the in-memory invoice `nota`, lets the user match and correct it on
 * screen, and records it as an incoming invoice. carregaArquivo fills `nota` and looks up
 * supplier, carrier and products; mostraNota and mostraItens then copy it to the widgets. Cell
 * edits and item buttons change `nota.itens` and redraw, while header editors are read back by
 * leCabecalho just before recording. btImportarCadastrosClick registers what is missing, and
 * btnImportarNFeClick records the invoice once nothing is pending. The flag m_mostrando separates
 * redrawing from user edits.
 */
#include "invoices/uControleNotaFiscalEntradaImportacao.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "invoices/ApoioTelas.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace invoices {

using namespace core;

namespace {

// The editor belongs to `pai`, which deletes it. It is read-only unless the caller passes false,
// so a field the user may correct has to say so explicitly.
QLineEdit *campo(QWidget *pai, const char *nome, bool somenteLeitura = true)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(somenteLeitura);
    return e;
}

// Builds an empty grid whose column count comes from the titles, with whole-row, single selection.
// Whether a cell can be edited is not decided here: it depends on the flags set by celula and on
// the edit triggers the caller may turn off.
QTableWidget *tabela(QWidget *pai, const char *nome, const QStringList &titulos)
{
    auto *t = new QTableWidget(0, titulos.size(), pai);
    t->setObjectName(QString::fromLatin1(nome));
    t->setHorizontalHeaderLabels(titulos);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

// A new QTableWidgetItem is editable by default, so the flag has to be taken away here. Forgetting
// `editavel` therefore gives a locked cell, not an open one.
QTableWidgetItem *celula(const QString &texto, bool editavel = false)
{
    auto *i = new QTableWidgetItem(texto);
    if (!editavel)
        i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

// The match shown on the supplier and carrier buttons: image 5 found, image 4 not found.
void marcaEncontrado(QPushButton *b, bool encontrado)
{
    b->setProperty("imagem", encontrado ? 5 : 4);
    b->setText(encontrado ? QStringLiteral("✔") : QStringLiteral("✘"));
}

// Amount as screen text, the counterpart of leValor. Two decimals suit the totals; mostraItens
// asks for four on the unit price.
QString valor(Currency c, int casas = 2)
{
    return c.toBr(casas, false);
}

// An amount typed in the locale's form; empty is 0, a text that does not read is refused naming the field.
Currency leValor(QLineEdit *e, bool sinal)
{
    core::FormatoNumero f = core::FormatoNumero::moeda().aceitaVazio();
    // Freight and insurance pass false and refuse a minus. Margin and sale price pass true, so a
    // negative value gets through the reading and the caller can answer with its own message.
    f.sinal = sinal;
    return core::leMoeda(e->text(), core::nomeDoCampo(e), f, e);
}

// The conversion factor typed in a row's cell: a quantity in the locale's form, three decimals, no minus. One that does not
// read is refused naming the column and stays in the cell.
Quantity leFator(QTableWidget *grade, int linha)
{
    // Reads the cell's text and not the item's stored factor, so it also sees a value that was
    // refused earlier and left in the grid. It either returns a factor or throws Abort, which
    // means code after the call can rely on having a valid number.
    const int coluna = TfrmControleNotaFiscalEntradaImportacao::cFator;
    const QTableWidgetItem *cabecalho = grade->horizontalHeaderItem(coluna);
    const QString campo = cabecalho ? cabecalho->text() : QStringLiteral("Fator Conversão");
    if (const auto v = core::leCelula(grade, linha, coluna, campo, core::FormatoNumero::quantidade(3)))
        return toQuantity(*v); // exact: three decimals at most
    throw Abort();
}

} // namespace

// Settles the access right before building any widget, then creates the tabs and connects the
// signals last, so that filling the widgets here triggers no handler. Throws core::Abort when
// access is refused, in which case no screen exists for the caller to show.
TfrmControleNotaFiscalEntradaImportacao::TfrmControleNotaFiscalEntradaImportacao(QWidget *owner, int usuario,
                                                                                   bool jaConfirmado)
    : TfrmModelo(owner), id_usuario_nota(usuario), DAZuNFe1(std::make_unique<nfe::TDAZuNFe>())
{
    Connection &c = conexao();
    if (!jaConfirmado) {
        // Both conditions are computed in SQL, so one boolean answers the question. A user that is
        // not found gives no row and counts as lacking the right; ConfirmacaoSenha is then the
        // remaining way in.
        const Result u = c.exec(QStringLiteral("select coalesce(b_acesso_nfe, false) and sit_001 = 4 from usuarios "
                                               "where usu_001 = :u"),
                                Params{{QStringLiteral("u"), id_usuario_nota}});
        int confirmou = 0;
        if ((u.isEmpty() || !u.field(0, 0).asBool()) && !ConfirmacaoSenha(QStringLiteral("b_acesso_nfe"), confirmou))
            throw Abort();
    }
    // Read once when the screen opens and handed unchanged to ImportaProdutos and
    // GravaNotaImportada, so both steps work under the same setting. A missing company row or a
    // null column means false.
    const Result e = c.exec(QStringLiteral("select coalesce(inserir_custos_impostos_importacao_nfe, false) from empresas "
                                           "where emp_001 = :emp"),
                            Params{{QStringLiteral("emp"), RecProj().iEmp}});
    inserir_custos_impostos_importacao_nfe = !e.isEmpty() && e.field(0, 0).asBool();
    setWindowTitle(QStringLiteral("Controle de Nota de Fiscal de Entrada - Importação XML"));

    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *topo = new QGridLayout;
    raiz->addLayout(topo);
    edCaminhoXML = campo(pnPrincipal, "edCaminhoXML");
    btAdicionarItem = new QPushButton(QStringLiteral("Selecionar"), pnPrincipal);
    btAdicionarItem->setObjectName(QStringLiteral("btAdicionarItem"));
    topo->addWidget(new QLabel(QStringLiteral("Arquivo XML"), pnPrincipal), 0, 0);
    topo->addWidget(edCaminhoXML, 0, 1, 1, 5);
    topo->addWidget(btAdicionarItem, 0, 6);
    int lin = 1, col = 0;
    // Places label and field pairs, three to a grid row: pair `col` takes columns col*2 and
    // col*2+1. Número, Série and CFOP fill columns 0 to 5 of row 1, then `col` returns to 0 and
    // Natureza da Operação starts row 2. Row 0 is taken by the file path. The counters are
    // captured by reference, so the order of the calls is the order on screen.
    auto poe = [&](const QString &rotulo, QWidget *w) {
        topo->addWidget(new QLabel(rotulo, pnPrincipal), lin, col * 2);
        topo->addWidget(w, lin, col * 2 + 1);
        if (++col == 3) {
            col = 0;
            ++lin;
        }
    };
    edNumero = campo(pnPrincipal, "numero");
    poe(QStringLiteral("Número"), edNumero);
    edSerie = campo(pnPrincipal, "serie");
    poe(QStringLiteral("Série"), edSerie);
    edCfop = campo(pnPrincipal, "cfop");
    poe(QStringLiteral("CFOP"), edCfop);
    edNaturezaOperacao = campo(pnPrincipal, "natureza_operacao");
    poe(QStringLiteral("Natureza da Operação"), edNaturezaOperacao);
    edDataEmissao = campo(pnPrincipal, "data_emissao");
    poe(QStringLiteral("Emissão"), edDataEmissao);
    edChaveAutorizacao = campo(pnPrincipal, "chave_autorizacao");
    poe(QStringLiteral("Chave"), edChaveAutorizacao);
    edFornecedorRazao = campo(pnPrincipal, "edFornecedorRazao");
    poe(QStringLiteral("Fornecedor"), edFornecedorRazao);
    btFornecedor = new QPushButton(pnPrincipal);
    btFornecedor->setObjectName(QStringLiteral("btFornecedor"));
    // Serves as an indicator next to the supplier's name: it stays out of the tab order, and
    // marcaEncontrado sets its picture and text. It starts as not found because no invoice is
    // loaded yet.
    btFornecedor->setFocusPolicy(Qt::NoFocus);
    marcaEncontrado(btFornecedor, false);
    poe(QString(), btFornecedor);
    edFornecedorCnpj = campo(pnPrincipal, "fornecedor_cnpj");
    poe(QStringLiteral("CNPJ"), edFornecedorCnpj);
    edFornecedorUf = campo(pnPrincipal, "fornecedor_uf");
    poe(QStringLiteral("UF"), edFornecedorUf);
    // Values (freight and insurance may be corrected).
    const std::pair<QLineEdit **, std::pair<const char *, const char *>> valores[] = {
        {&edValorProdutos, {"valor_produtos", "Produtos"}}, {&edValorFrete, {"valor_frete", "Frete"}},
        {&edValorSeguro, {"valor_seguro", "Seguro"}},       {&edValorDesconto, {"valor_desconto", "Desconto"}},
        {&edValorDespesas, {"valor_despesas", "Despesas"}}, {&edValorIpi, {"valor_ipi", "IPI"}},
        {&edValorBaseIcms, {"valor_base_icms", "Base ICMS"}}, {&edValorIcms, {"valor_icms", "ICMS"}},
        {&edValorIcmsSub, {"valor_icms_sub", "ICMS ST"}},   {&edValorTotal, {"valor_total", "Total"}}};
    // Each entry holds the address of the member to fill, the object name and the label. The two
    // qstrcmp tests make the editor read-only unless the name is valor_frete or valor_seguro, the
    // two amounts leCabecalho reads back.
    for (const auto &v : valores) {
        *v.first = campo(pnPrincipal, v.second.first, qstrcmp(v.second.first, "valor_frete") != 0
                                                          && qstrcmp(v.second.first, "valor_seguro") != 0);
        poe(QString::fromUtf8(v.second.second), *v.first);
    }

    pcAbas = new QTabWidget(pnPrincipal);
    raiz->addWidget(pcAbas);
    auto *wItens = new QWidget(pcAbas);
    auto *lItens = new QGridLayout(wItens);
    // The titles must stay in the order of the column constants (cEncontrado, cItem, cCodigo and
    // so on) that mostraItens writes with and itemEditado switches on. Moving a title without its
    // constant would put values under the wrong heading, and leFator would name the wrong column
    // in its message.
    cxGrid1 = tabela(wItens, "cxGrid1",
                     {QStringLiteral("Encontrado"), QStringLiteral("Item"), QStringLiteral("Cód. Produto NFe"),
                      QStringLiteral("Descrição"), QStringLiteral("CFOP"), QStringLiteral("Quantidade"),
                      QStringLiteral("Fator Conversão"), QStringLiteral("Valor Unitário"), QStringLiteral("Valor Total"),
                      QStringLiteral("Tipo"), QStringLiteral("Código Interno"), QStringLiteral("Produto Correspondente"),
                      QStringLiteral("Categoria")});
    lItens->addWidget(cxGrid1, 0, 0, 1, 6);
    btBuscaCodigo = new QPushButton(QStringLiteral("Código Interno..."), wItens);
    btBuscaCodigo->setObjectName(QStringLiteral("btBuscaCodigo"));
    btBuscaCategoria = new QPushButton(QStringLiteral("Categoria..."), wItens);
    btBuscaCategoria->setObjectName(QStringLiteral("btBuscaCategoria"));
    cxDBMargem = campo(wItens, "cxDBMargem", false);
    cxDBValorVenda = campo(wItens, "cxDBValorVenda", false);
    btnAplicarMargem = new QPushButton(QStringLiteral("Aplicar Margem para todos os Itens"), wItens);
    btnAplicarMargem->setObjectName(QStringLiteral("btnAplicarMargem"));
    AdvGlowButton1 = new QPushButton(QStringLiteral("Aplicar Margem Única vez Todos  Itens"), wItens);
    AdvGlowButton1->setObjectName(QStringLiteral("AdvGlowButton1"));
    CbValordeVenda = new QCheckBox(QStringLiteral("Atualiza valor de Venda"), wItens);
    CbValordeVenda->setObjectName(QStringLiteral("CbValordeVenda"));
    BtnConverte = new QPushButton(QStringLiteral("Matéria Prima/Produto"), wItens);
    BtnConverte->setObjectName(QStringLiteral("BtnConverte"));
    lItens->addWidget(btBuscaCodigo, 1, 0);
    lItens->addWidget(btBuscaCategoria, 1, 1);
    lItens->addWidget(new QLabel(QStringLiteral("Margem (%)"), wItens), 2, 0);
    lItens->addWidget(cxDBMargem, 2, 1);
    lItens->addWidget(new QLabel(QStringLiteral("Valor Venda"), wItens), 2, 2);
    lItens->addWidget(cxDBValorVenda, 2, 3);
    lItens->addWidget(btnAplicarMargem, 3, 0, 1, 2);
    lItens->addWidget(AdvGlowButton1, 3, 2, 1, 2);
    lItens->addWidget(CbValordeVenda, 3, 4);
    lItens->addWidget(BtnConverte, 3, 5);
    pcAbas->addTab(wItens, QStringLiteral("Itens"));
    grDocRef = tabela(pcAbas, "grDocRef", {QStringLiteral("Tipo"), QStringLiteral("Chave"), QStringLiteral("Número ECF"),
                                           QStringLiteral("Número Cupom")});
    // Referenced documents are for display: no code here reads this grid back, so editing is
    // switched off for the whole table. The installments grid below is treated the same way.
    grDocRef->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pcAbas->addTab(grDocRef, QStringLiteral("Doc. Referenciados"));
    auto *wFat = new QWidget(pcAbas);
    auto *lFat = new QFormLayout(wFat);
    edNumeroFatura = campo(wFat, "numero_fatura", false);
    cbTipoPagamento = new QComboBox(wFat);
    cbTipoPagamento->setObjectName(QStringLiteral("tipo_pagamento"));
    // The number attached to each entry is what goes into `tipo_pagamento`. mostraNota selects by
    // findData and leCabecalho reads currentData, so the entries may be reordered or reworded, but
    // their numbers may not change.
    cbTipoPagamento->addItem(QStringLiteral("A Vista"), 0);
    cbTipoPagamento->addItem(QStringLiteral("A prazo"), 1);
    grDuplicatas = tabela(wFat, "grDuplicatas", {QStringLiteral("Número"), QStringLiteral("Vencimento"), QStringLiteral("Valor")});
    grDuplicatas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lFat->addRow(QStringLiteral("Fatura"), edNumeroFatura);
    lFat->addRow(QStringLiteral("Pagamento"), cbTipoPagamento);
    lFat->addRow(grDuplicatas);
    pcAbas->addTab(wFat, QStringLiteral("Faturamento"));
    meInfoComplementar = new QPlainTextEdit(pcAbas);
    meInfoComplementar->setObjectName(QStringLiteral("info_complementar"));
    pcAbas->addTab(meInfoComplementar, QStringLiteral("Informações Complementares"));
    auto *wTr = new QWidget(pcAbas);
    auto *lTr = new QFormLayout(wTr);
    edTransportadorRazao = campo(wTr, "edTransportadorRazao");
    btTransportador = new QPushButton(wTr);
    btTransportador->setObjectName(QStringLiteral("btTransportador"));
    btTransportador->setFocusPolicy(Qt::NoFocus);
    marcaEncontrado(btTransportador, false);
    edTransportadorCnpj = campo(wTr, "transportador_cnpj");
    edTransportadorIe = campo(wTr, "transportador_ie");
    cbModalidade = new QComboBox(wTr);
    cbModalidade->setObjectName(QStringLiteral("transp_modalidade"));
    cbModalidade->addItem(QStringLiteral("Por conta do emitente"), 0);
    cbModalidade->addItem(QStringLiteral("Por conta do destinatário/remetente"), 1);
    cbModalidade->addItem(QStringLiteral("Por conta de terceiros"), 2);
    // The code here is 9 while the entry sits at index 3, so this combo must be handled through
    // its data and never through its index.
    cbModalidade->addItem(QStringLiteral("Sem frete"), 9);
    edQuantidadeVolumes = campo(wTr, "transp_quantidade_volumes", false);
    edEspecie = campo(wTr, "transp_especie", false);
    edMarca = campo(wTr, "transp_marca", false);
    edNumeroVolumes = campo(wTr, "transp_numero_volumes", false);
    edPesoLiquido = campo(wTr, "transp_peso_liquido", false);
    edPesoBruto = campo(wTr, "transp_peso_bruto", false);
    edPlaca = campo(wTr, "transp_placa", false);
    edPlaca->setMaxLength(8);
    edPlacaUf = campo(wTr, "transp_placa_uf", false);
    edPlacaUf->setMaxLength(2);
    // textEdited is emitted for typing but not for setText, so writing the upper-case text back
    // does not call this lambda again. With textChanged it would be entered a second time.
    connect(edPlacaUf, &QLineEdit::textEdited, edPlacaUf, [this](const QString &t) {
        if (t != t.toUpper())
            edPlacaUf->setText(t.toUpper());
    });
    edRntc = campo(wTr, "transp_rntc", false);
    lTr->addRow(QStringLiteral("Transportador"), edTransportadorRazao);
    lTr->addRow(QString(), btTransportador);
    lTr->addRow(QStringLiteral("CNPJ"), edTransportadorCnpj);
    lTr->addRow(QStringLiteral("IE"), edTransportadorIe);
    lTr->addRow(QStringLiteral("Modalidade"), cbModalidade);
    lTr->addRow(QStringLiteral("Quantidade"), edQuantidadeVolumes);
    lTr->addRow(QStringLiteral("Espécie"), edEspecie);
    lTr->addRow(QStringLiteral("Marca"), edMarca);
    lTr->addRow(QStringLiteral("Numeração"), edNumeroVolumes);
    lTr->addRow(QStringLiteral("Peso Líquido"), edPesoLiquido);
    lTr->addRow(QStringLiteral("Peso Bruto"), edPesoBruto);
    lTr->addRow(QStringLiteral("Placa"), edPlaca);
    lTr->addRow(QStringLiteral("UF"), edPlacaUf);
    lTr->addRow(QStringLiteral("RNTC"), edRntc);
    pcAbas->addTab(wTr, QStringLiteral("Transportador / Volumes"));
    pcAbas->setCurrentIndex(0);

    btnImportarNFe = novoBotao("btnImportarNFe", QStringLiteral("Importar NFe"));
    btImportarCadastros = novoBotao("btImportarCadastros", QStringLiteral("Verificar e Importar Cadastros"));
    bnDownloadXML = novoBotao("bnDownloadXML", QStringLiteral("Download XML"));
    conecta(btAdicionarItem, this, &TfrmControleNotaFiscalEntradaImportacao::btAdicionarItemClick);
    conecta(btnAplicarMargem, this, &TfrmControleNotaFiscalEntradaImportacao::btnAplicarMargemClick);
    conecta(AdvGlowButton1, this, &TfrmControleNotaFiscalEntradaImportacao::AdvGlowButton1Click);
    conecta(BtnConverte, this, &TfrmControleNotaFiscalEntradaImportacao::BtnConverteClick);
    conecta(btBuscaCodigo, this, &TfrmControleNotaFiscalEntradaImportacao::acBuscaCodigo);
    conecta(btBuscaCategoria, this, &TfrmControleNotaFiscalEntradaImportacao::acBuscaCategoria);
    conecta(btnImportarNFe, this, &TfrmControleNotaFiscalEntradaImportacao::btnImportarNFeClick);
    conecta(btImportarCadastros, this, &TfrmControleNotaFiscalEntradaImportacao::btImportarCadastrosClick);
    conecta(bnDownloadXML, this, &TfrmControleNotaFiscalEntradaImportacao::bnDownloadXMLClick);
    connect(cxDBMargem, &QLineEdit::editingFinished, this, [this] { guarded([&] { cxDBMargemChange(); }); });
    connect(cxDBValorVenda, &QLineEdit::editingFinished, this, [this] { guarded([&] { cxDBValorVendaChange(); }); });
    // mostraItens writes cells, and each changed text emits itemChanged as well. Without the
    // m_mostrando test a redraw would be taken for user edits and lead back into itemEditado,
    // which redraws again.
    connect(cxGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (!m_mostrando)
            guarded([&] { itemEditado(i->row(), i->column()); });
    });
    // Moving to another row loads that item's margin and sale price into the two editors under the
    // grid. During a redraw this is skipped, since mostraItens calls mostraItemAtual itself once
    // the rows are complete.
    connect(cxGrid1, &QTableWidget::currentCellChanged, this, [this] {
        if (!m_mostrando)
            mostraItemAtual();
    });
    // The button is usable only if the download screen is available in this program.
    // bnDownloadXMLClick still tests what criaTela returns.
    bnDownloadXML->setEnabled(telaDisponivel(QStringLiteral("TFrmImportarNotaFiscal")));
}

// Defaulted here, where DAZuNFe.h is included, because deleting the component held by DAZuNFe1
// needs its complete type.
TfrmControleNotaFiscalEntradaImportacao::~TfrmControleNotaFiscalEntradaImportacao() = default;

// Index into `nota.itens` for the buttons and editors that act on one item. With no valid current
// row it falls back to the first item, and gives -1 only when the invoice has no items. With three
// items and no selection (currentRow is -1) it returns 0. Callers must test for a negative result
// before indexing.
int TfrmControleNotaFiscalEntradaImportacao::itemAtual() const
{
    const int l = cxGrid1->currentRow();
    return l >= 0 && l < nota.itens.size() ? l : (nota.itens.isEmpty() ? -1 : 0);
}

// Copies `nota` to the widgets and changes nothing in it, so it can be called after any change to
// the model. What the editors held is overwritten. It finishes with mostraItens, which also
// refreshes the margin and sale price editors.
void TfrmControleNotaFiscalEntradaImportacao::mostraNota()
{
    const CabecalhoImportacao &h = nota.cab;
    edNumero->setText(QString::number(h.numero));
    edSerie->setText(QString::number(h.serie));
    edCfop->setText(h.cfop);
    edNaturezaOperacao->setText(h.natureza_operacao);
    edDataEmissao->setText(h.data_emissao.date().toString(QStringLiteral("dd/MM/yyyy")));
    edChaveAutorizacao->setText(h.chave_autorizacao);
    edFornecedorRazao->setText(h.fornecedor_razao);
    edFornecedorCnpj->setText(h.fornecedor_cnpj);
    edFornecedorUf->setText(h.fornecedor_uf);
    // The mark depends on whether an internal id is present, not on its value, so it is right only
    // after VerificaFornecedorTransportador has run on the current `nota`.
    marcaEncontrado(btFornecedor, h.id_fornecedor_interno.has_value());
    edValorProdutos->setText(valor(h.valor_produtos));
    edValorFrete->setText(valor(h.valor_frete));
    edValorSeguro->setText(valor(h.valor_seguro));
    edValorDesconto->setText(valor(h.valor_desconto));
    edValorDespesas->setText(valor(h.valor_despesas));
    edValorIpi->setText(valor(h.valor_ipi));
    edValorBaseIcms->setText(valor(h.valor_base_icms));
    edValorIcms->setText(valor(h.valor_icms));
    edValorIcmsSub->setText(valor(h.valor_icms_sub));
    edValorTotal->setText(valor(h.valor_total));
    edNumeroFatura->setText(h.numero_fatura);
    // findData gives -1 for a number not in the list, which leaves the combo without a selection.
    // leCabecalho recognises that state and keeps the number already in the header.
    cbTipoPagamento->setCurrentIndex(cbTipoPagamento->findData(h.tipo_pagamento));
    meInfoComplementar->setPlainText(h.info_complementar);
    edTransportadorRazao->setText(h.transportador_razao);
    edTransportadorCnpj->setText(h.transportador_cnpj);
    edTransportadorIe->setText(h.transportador_ie);
    marcaEncontrado(btTransportador, h.id_transportador_interno.has_value());
    cbModalidade->setCurrentIndex(cbModalidade->findData(h.transp_modalidade));
    // An absent quantity is shown as empty text, not as 0, so that leCabecalho turns it back into
    // an absent value. The two weights follow the same rule.
    edQuantidadeVolumes->setText(h.transp_quantidade_volumes ? QString::number(*h.transp_quantidade_volumes) : QString());
    edEspecie->setText(h.transp_especie);
    edMarca->setText(h.transp_marca);
    edNumeroVolumes->setText(h.transp_numero_volumes);
    edPesoLiquido->setText(h.transp_peso_liquido ? core::textoNumero(*h.transp_peso_liquido) : QString());
    edPesoBruto->setText(h.transp_peso_bruto ? core::textoNumero(*h.transp_peso_bruto) : QString());
    grDocRef->setRowCount(nota.docs.size());
    for (int l = 0; l < nota.docs.size(); ++l) {
        const DocRefImportacao &d = nota.docs[l];
        // Only a document of type "ECF" has an ECF number and a coupon number to show. For other
        // types those two cells stay blank, so the numeric fields do not appear as zeros.
        grDocRef->setItem(l, 0, celula(d.tipo_doc == QLatin1String("ECF") ? QStringLiteral("Cupom fiscal (ECF)")
                                                                          : QStringLiteral("SAT / NFe")));
        grDocRef->setItem(l, 1, celula(d.chave_nfe));
        grDocRef->setItem(l, 2, celula(d.tipo_doc == QLatin1String("ECF") ? QString::number(d.numero_ecf) : QString()));
        grDocRef->setItem(l, 3, celula(d.tipo_doc == QLatin1String("ECF") ? QString::number(d.numero_cupom_ecf) : QString()));
    }
    grDuplicatas->setRowCount(nota.duplicatas.size());
    for (int l = 0; l < nota.duplicatas.size(); ++l) {
        const DuplicataImportacao &d = nota.duplicatas[l];
        grDuplicatas->setItem(l, 0, celula(d.numero_duplicata));
        grDuplicatas->setItem(l, 1, celula(d.data_vencimento.toString(QStringLiteral("dd/MM/yyyy"))));
        grDuplicatas->setItem(l, 2, celula(valor(d.valor)));
    }
    mostraItens();
}

// Redraws the item grid from `nota.itens`. Every change to an item ends here, so normalised texts,
// new matches and recalculated values reach the screen in one way. m_mostrando is raised first,
// because both resizing the grid and writing cells emit signals the handlers listen to.
void TfrmControleNotaFiscalEntradaImportacao::mostraItens()
{
    m_mostrando = true;
    // Taken before setRowCount, since shrinking the grid can move the current row. If row 7 was
    // current and the new invoice has 3 items, 7 is out of range and the code below selects the
    // first row; a row still in range is left alone.
    const int atual = cxGrid1->currentRow();
    cxGrid1->setRowCount(nota.itens.size());
    // Cells are reused: this also runs from inside a cell's own change.
    auto poe = [this](int l, int c, const QString &texto, bool editavel = false) {
        QTableWidgetItem *i = cxGrid1->item(l, c);
        // `editavel` matters only when the cell is first created; a reused cell keeps its flags.
        // That works because a column is either editable in all rows or in none. Replacing the
        // item would also delete the one whose itemChanged signal may still be running.
        if (!i) {
            i = celula(texto, editavel);
            cxGrid1->setItem(l, c, i);
        }
        i->setText(texto);
        return i;
    };
    for (int l = 0; l < nota.itens.size(); ++l) {
        const ItemImportacao &it = nota.itens[l];
        poe(l, cEncontrado, it.flag_encontrado ? QStringLiteral("✔") : QStringLiteral("✘"))
            ->setData(Qt::UserRole, it.flag_encontrado ? 5 : 4);
        poe(l, cItem, QString::number(it.item));
        poe(l, cCodigo, it.codigo);
        poe(l, cDescricao, it.descricao);
        poe(l, cCfop, it.cfop);
        poe(l, cQuantidade, it.quantidade.toBr(3));
        poe(l, cFator, it.FatorConversao.toBr(3), true);
        poe(l, cValorUnitario, valor(it.valor_unitario, 4));
        poe(l, cValorTotal, valor(it.valor_total));
        poe(l, cTipoItem, it.tipo_item == QLatin1String("C") ? QStringLiteral("Matéria Prima") : QStringLiteral("Produto"),
            true);
        poe(l, cCodRef, it.cod_ref_interno, true);
        poe(l, cDescricaoInterna, it.descricao_interna);
        poe(l, cCategoria, it.id_categoria ? QString::number(*it.id_categoria) : QString(), true);
    }
    // Selects the internal code column, where an unmatched item is usually completed. This happens
    // while m_mostrando is still true, so the selection does not call mostraItemAtual twice.
    if (!nota.itens.isEmpty() && (atual < 0 || atual >= nota.itens.size()))
        cxGrid1->setCurrentCell(0, cCodRef);
    m_mostrando = false;
    mostraItemAtual();
}

// With no items both editors are emptied. setText does not emit editingFinished, so showing a
// value never starts the margin or sale price calculation.
void TfrmControleNotaFiscalEntradaImportacao::mostraItemAtual()
{
    const int l = itemAtual();
    cxDBMargem->setText(l < 0 ? QString() : valor(nota.itens[l].margem));
    cxDBValorVenda->setText(l < 0 ? QString() : valor(nota.itens[l].valor_venda));
}

// Moves the editable header fields back into `nota.cab`. The read-only fields are left out because
// the user cannot change them. An amount or weight that cannot be read is refused by the reading
// functions, so fields assigned before it may already have been updated.
void TfrmControleNotaFiscalEntradaImportacao::leCabecalho()
{
    CabecalhoImportacao &h = nota.cab;
    h.valor_frete = leValor(edValorFrete, false);
    h.valor_seguro = leValor(edValorSeguro, false);
    h.numero_fatura = edNumeroFatura->text();
    // No selection means the loaded number is not among the entries, so the header's own value is
    // kept. A `transp_modalidade` of 3, for instance, has no entry, leaves the combo blank and is
    // still 3 after this method.
    h.tipo_pagamento = cbTipoPagamento->currentIndex() >= 0 ? cbTipoPagamento->currentData().toInt() : h.tipo_pagamento;
    h.info_complementar = meInfoComplementar->toPlainText();
    h.transp_modalidade = cbModalidade->currentIndex() >= 0 ? cbModalidade->currentData().toInt() : h.transp_modalidade;
    bool ok = false;
    const int qvol = edQuantidadeVolumes->text().toInt(&ok);
    // toInt fails on empty text as well, so an empty field stores no quantity, while a typed 0 is
    // stored as 0.
    h.transp_quantidade_volumes = ok ? std::optional<int>(qvol) : std::nullopt;
    h.transp_especie = edEspecie->text();
    h.transp_marca = edMarca->text();
    h.transp_numero_volumes = edNumeroVolumes->text();
    // Empty means no weight and is tested before the reading. Text that is not empty goes to
    // leQuantidade, which receives the editor and its name for its message.
    auto peso = [](QLineEdit *e) {
        return e->text().trimmed().isEmpty()
                   ? std::nullopt
                   : std::optional<Quantity>(core::leQuantidade(e->text(), core::nomeDoCampo(e, QStringLiteral("Peso")),
                                                                core::FormatoNumero::quantidade(), e));
    };
    h.transp_peso_liquido = peso(edPesoLiquido);
    h.transp_peso_bruto = peso(edPesoBruto);
    h.transp_placa = edPlaca->text();
    h.transp_placa_uf = edPlacaUf->text().toUpper();
    h.transp_rntc = edRntc->text();
}

void TfrmControleNotaFiscalEntradaImportacao::btAdicionarItemClick()
{
    const auto arquivo = dialogs().chooseFile({QStringLiteral("Selecionar"), arquivoProposto, QStringLiteral("Arquivo XML (*.xml)")},
                                              this);
    // Cancelling the dialog leaves the current invoice and the shown path as they were.
    if (!arquivo)
        return;
    carregaArquivo(*arquivo);
}

// Loads a file in a fixed order: read the XML, copy it to `nota`, then look up supplier, carrier
// and products, since the lookups work on what CarregarNFe filled in. A path that does not exist
// ends the method without a message. Errors are reported here and not passed on to the caller.
void TfrmControleNotaFiscalEntradaImportacao::carregaArquivo(const QString &caminho)
{
    bAplicouMargem = false;
    edCaminhoXML->setText(caminho);
    if (!QFileInfo::exists(caminho))
        return;
    try {
        // The component's list is emptied first so that entry 0 belongs to this file. If the file
        // holds several invoices, only that first one is used.
        DAZuNFe1->NotasFiscais().Clear();
        DAZuNFe1->NotasFiscais().LoadFromFile(caminho);
        // Readable XML without an invoice is turned into an exception, so it takes the same path
        // as a broken file and entry 0 is never accessed on an empty list.
        if (DAZuNFe1->NotasFiscais().Count() == 0)
            throw std::runtime_error("O arquivo não contém uma NF-e.");
        CarregarNFe(DAZuNFe1->NotasFiscais()[0].NFe(), nota);
        VerificaFornecedorTransportador(conexao(), RecProj().iEmp, nota);
        // The last argument is false on this first check of a fresh invoice;
        // btImportarCadastrosClick passes true when it checks the same invoice again.
        VerificaProdutos(conexao(), RecProj().iEmp, nota, false);
    } catch (const std::exception &e) {
        mostraNota();
        dialogs().message({QStringLiteral("Não foi possível carregar este arquivo, certifique-se de que o XML é de uma nota "
                                          "válida!\r\nDetalhes do erro: \r\n")
                               + QString::fromUtf8(e.what()),
                           QStringLiteral("Atenção"), MsgIcon::Warning},
                          this);
        return;
    }
    mostraNota();
}

// Takes a path supplied by the caller and also keeps it as the proposal for the next file dialog.
// In contrast to carregaArquivo it does not look up registrations and catches nothing, so a
// loading error goes to the caller. If the file contains no invoice, `nota` is left as it was and
// shown again.
void TfrmControleNotaFiscalEntradaImportacao::carregaArquivoConvertido(const QString &caminho)
{
    arquivoProposto = caminho;
    DAZuNFe1->NotasFiscais().Clear();
    DAZuNFe1->NotasFiscais().LoadFromFile(caminho);
    if (DAZuNFe1->NotasFiscais().Count() > 0)
        CarregarNFe(DAZuNFe1->NotasFiscais()[0].NFe(), nota);
    mostraNota();
}

// Sends a user's cell edit to the method for that column. Those methods change the item and redraw
// the grid, so the typed text is replaced by the item's own value, except when leFator throws
// first. The row is checked against `nota.itens` because it is used as an index there.
void TfrmControleNotaFiscalEntradaImportacao::itemEditado(int linha, int coluna)
{
    if (linha < 0 || linha >= nota.itens.size())
        return;
    const QString t = cxGrid1->item(linha, coluna)->text().trimmed();
    switch (coluna) {
    case cCodRef:
        alteraCodigoInterno(linha, t);
        break;
    case cTipoItem:
        // "Matéria Prima" (or "C") is an ingredient, anything else a product.
        alteraTipoItem(linha, t == QLatin1String("C") || t.startsWith(QLatin1String("Mat"), Qt::CaseInsensitive)
                                  ? QStringLiteral("C")
                                  : QStringLiteral("M"));
        break;
    case cFator:
        alteraFatorConversao(linha);
        break;
    case cCategoria:
        alteraCategoria(linha, t);
        break;
    default:
        break;
    }
}

// Used for a typed code and for one picked in acBuscaCodigo, so both get the same lookup. The code
// is stored before buscaCodigoInterno because the lookup is given the item and not the code.
void TfrmControleNotaFiscalEntradaImportacao::alteraCodigoInterno(int linha, const QString &codigo)
{
    ItemImportacao &it = nota.itens[linha];
    it.cod_ref_interno = codigo;
    buscaCodigoInterno(conexao(), RecProj().iEmp, it, CalculandoMargemValorVenda);
    mostraItens();
}

void TfrmControleNotaFiscalEntradaImportacao::alteraTipoItem(int linha, const QString &tipo)
{
    ItemImportacao &it = nota.itens[linha];
    // The internal code is dropped only when the type really changes, because ingredients and
    // products are searched in different tables and a code from one means nothing in the other.
    // Typing the same type again keeps the match; the redraw then just restores the cell's
    // standard text.
    if (it.tipo_item != tipo) {
        it.tipo_item = tipo;
        it.cod_ref_interno.clear();
        buscaCodigoInterno(conexao(), RecProj().iEmp, it);
    }
    mostraItens();
}

void TfrmControleNotaFiscalEntradaImportacao::alteraFatorConversao(int linha)
{
    // leFator runs before the item is touched. If it throws, the old factor stays in the item and
    // the redraw is skipped, so the refused text remains in the cell for the user to correct.
    aplicaFatorConversao(nota.itens[linha], leFator(cxGrid1, linha));
    mostraItens();
}

void TfrmControleNotaFiscalEntradaImportacao::alteraCategoria(int linha, const QString &categoria)
{
    ItemImportacao &it = nota.itens[linha];
    // Cleared before the check, so both an empty cell and a refused category leave the item
    // without one. The earlier category is not restored after a refusal.
    it.id_categoria.reset();
    if (!categoria.isEmpty()) {
        bool ok = false;
        const int id = categoria.toInt(&ok);
        // A category must belong to the current company and have sit_001 = 4. Text that is not a
        // number is searched as -1, and `ok` is tested again below so that it is refused whatever
        // the query returns.
        const Result r = conexao().exec(QStringLiteral("select 1 from categoria where cat_001 = :id and emp_001 = :emp "
                                                       "and sit_001 = 4"),
                                        Params{{QStringLiteral("id"), ok ? id : -1}, {QStringLiteral("emp"), RecProj().iEmp}});
        if (!ok || r.isEmpty()) {
            // The grid is redrawn before the message opens, so the refused text is already gone
            // while the user reads it.
            mostraItens();
            dialogs().message({QStringLiteral("CATEGORIA NÃO CADASTRADA, POR FAVOR INFORMAR UMA CATEGORIA CADASTRADA"),
                               QStringLiteral("ALTERTA"), MsgIcon::Question},
                              this);
            return;
        }
        it.id_categoria = id;
    }
    mostraItens();
}

// Applies a typed margin to the current item and shows the resulting sale price;
// cxDBValorVendaChange does the reverse. CalculandoMargemValorVenda is shared by the two and makes
// either return at once if it is entered while a calculation is running.
void TfrmControleNotaFiscalEntradaImportacao::cxDBMargemChange()
{
    const int l = itemAtual();
    if (l < 0 || CalculandoMargemValorVenda)
        return;
    const Currency margem = leValor(cxDBMargem, true);
    // Enter can end an edit without changing anything. Comparing with the stored margin avoids a
    // needless recalculation of the sale price.
    if (margem == nota.itens[l].margem)
        return;
    CalculandoMargemValorVenda = true;
    const bool ok = aplicaMargem(nota.itens[l], margem);
    CalculandoMargemValorVenda = false;
    // When aplicaMargem refuses the value, the typed text stays in the editor, the focus goes back
    // to it and the sale price editor is not updated.
    if (!ok) {
        cxDBMargem->setFocus();
        informacao(QStringLiteral("Margem Inválida, deve ser maior ou igual a Zero!"));
        return;
    }
    cxDBValorVenda->setText(valor(nota.itens[l].valor_venda));
}

// Mirror of cxDBMargemChange: the sale price is typed and the margin follows. The limit differs,
// as the message shows: here the price is measured against the item's unit price.
void TfrmControleNotaFiscalEntradaImportacao::cxDBValorVendaChange()
{
    const int l = itemAtual();
    if (l < 0 || CalculandoMargemValorVenda)
        return;
    const Currency venda = leValor(cxDBValorVenda, true);
    if (venda == nota.itens[l].valor_venda)
        return;
    CalculandoMargemValorVenda = true;
    const bool ok = aplicaValorVenda(nota.itens[l], venda);
    CalculandoMargemValorVenda = false;
    if (!ok) {
        cxDBValorVenda->setFocus();
        informacao(QStringLiteral("Valor de Venda Inválido, deve ser maior ou igual a Valor Unitário!"));
        return;
    }
    // Only the margin editor needs refreshing, because the grid has no column for margin or sale
    // price.
    cxDBMargem->setText(valor(nota.itens[l].margem));
}

// Applies the margin in the editor to all items. Zero or an empty editor does nothing, so it
// cannot be used to reset margins, and a negative margin is refused once before the loop instead
// of item by item.
void TfrmControleNotaFiscalEntradaImportacao::btnAplicarMargemClick()
{
    const Currency margem = leValor(cxDBMargem, true);
    if (margem.isZero())
        return;
    if (margem.isNegative()) {
        informacao(QStringLiteral("Margem Inválida, deve ser maior ou igual a Zero!"));
        return;
    }
    for (ItemImportacao &it : nota.itens)
        aplicaMargem(it, margem);
    mostraItens();
}

// Raises the unit price itself, while btnAplicarMargemClick goes through aplicaMargem. With a
// margin of 5, a unit price of 10.00 becomes 10.50; a second run would start from 10.50 and give
// 11.025. bAplicouMargem prevents that compounding until carregaArquivo clears it.
void TfrmControleNotaFiscalEntradaImportacao::AdvGlowButton1Click()
{
    if (bAplicouMargem) {
        informacao(QStringLiteral("Esse operação só se aplica uma vez, localize o xml novamente e tente novamente"));
        return;
    }
    const Currency margem = leValor(cxDBMargem, true);
    // Leaves before the flag is set, so clicking with an empty or zero margin does not use up the
    // single application.
    if (margem.isZero())
        return;
    for (ItemImportacao &it : nota.itens)
        it.valor_unitario = it.valor_unitario + it.valor_unitario.percent(margem);
    bAplicouMargem = true;
    mostraItens();
}

// Swaps the type of each item: "C" becomes "M" and anything else becomes "C". Codes are cleared
// and searched again, because the two types use different tables. A second click brings the types
// back, but a code the user had typed is not remembered.
void TfrmControleNotaFiscalEntradaImportacao::BtnConverteClick()
{
    for (ItemImportacao &it : nota.itens) {
        it.tipo_item = it.tipo_item == QLatin1String("C") ? QStringLiteral("M") : QStringLiteral("C");
        it.cod_ref_interno.clear();
        buscaCodigoInterno(conexao(), RecProj().iEmp, it);
    }
    mostraItens();
}

void TfrmControleNotaFiscalEntradaImportacao::acBuscaCodigo()
{
    const int l = itemAtual();
    if (l < 0)
        return;
    const QString emp = QString::number(RecProj().iEmp);
    // The item's type picks the table, composicao for "C" and materiais otherwise, in line with
    // alteraTipoItem. The number list orders the query's columns under the titles: in the first
    // search, column 1 (id_composicao) comes first as "Código" and column 0 (codigo_ref) last as
    // "Código referência".
    const auto v = nota.itens[l].tipo_item == QLatin1String("C")
                       ? busca(this,
                               QStringLiteral("select c.codigo_ref, c.id_composicao, c.descricao, u.uni_002, c.valor_custo "
                                              "from composicao c join unidades u on u.uni_001 = c.id_unidade "
                                              "and u.emp_001 = c.id_empresa"),
                               {1, 2, 3, 4, 0},
                               {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Unidade"),
                                QStringLiteral("Valor Custo"), QStringLiteral("Código referência")},
                               1, QStringLiteral(" c.id_situacao = 4 and c.id_empresa = ") + emp)
                       : busca(this,
                               QStringLiteral("select m.mat_004, m.mat_003, c.cat_002, u.uni_002, m.mat_008 from materiais m "
                                              "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                                              "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001"),
                               {0, 1, 2, 3, 4},
                               {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"),
                                QStringLiteral("Unidade"), QStringLiteral("Preço")},
                               1, QStringLiteral(" m.sit_001 = 4 and m.emp_001 = ") + emp, 800, 500, true);
    // No choice leaves the item as it is. A chosen code goes through alteraCodigoInterno, so it is
    // looked up and shown exactly like a typed one.
    if (v)
        alteraCodigoInterno(l, v->toString());
}

void TfrmControleNotaFiscalEntradaImportacao::acBuscaCategoria()
{
    const int l = itemAtual();
    if (l < 0)
        return;
    // The search is limited to the same company and the same sit_001 = 4 that alteraCategoria
    // requires, so a listed category is one that its check accepts.
    const auto v = busca(this, QStringLiteral("select c.cat_001, c.cat_002, fn_situacoes(c.sit_001) from categoria c"),
                         {0, 1, 2}, {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Situação")}, 1,
                         QStringLiteral(" c.sit_001 = 4 and c.emp_001 = ") + QString::number(RecProj().iEmp), 800, 500);
    if (v)
        alteraCategoria(l, v->toString());
}

// Registers the missing supplier, carrier and products after one confirmation. Whether the user
// agrees, refuses or nothing was pending, the invoice is checked again and redrawn, so the marks
// reflect the database as it is now. Does nothing before an invoice is loaded.
void TfrmControleNotaFiscalEntradaImportacao::btImportarCadastrosClick()
{
    if (!nota.carregada)
        return;
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    const Pendencias p = CadastrosPendentes(c, emp, nota);
    if (!p.alguma()) {
        informacao(QStringLiteral("Todos os dados de fornecedor e produtos já encontram-se no banco de dados!"));
    } else if (pergunta(QStringLiteral("Confirma a importação dos dados de fornecedor e produtos desta nota?"))) {
        const Sessao s = sessaoAtual();
        try {
            if (p.fornecedor || p.transportador) {
                ImportaFornecedorTransportador(c, s, nota, id_usuario_nota);
                // Repeated before the products are registered, so that `nota` is up to date with
                // the newly registered supplier and carrier when ImportaProdutos receives it.
                VerificaFornecedorTransportador(c, emp, nota);
            }
            if (p.produtos)
                ImportaProdutos(c, s, nota, id_usuario_nota, inserir_custos_impostos_importacao_nfe);
        } catch (...) {
            // An error may come after part of the registrations was made. Checking again before
            // rethrowing keeps the marks in step with what was really stored, and the caller still
            // gets the original error.
            VerificaFornecedorTransportador(c, emp, nota);
            VerificaProdutos(c, emp, nota, true);
            mostraNota();
            throw;
        }
    }
    VerificaFornecedorTransportador(c, emp, nota);
    VerificaProdutos(c, emp, nota, true);
    mostraNota();
}

// Runs the checks from cheapest to last: invoice loaded, factors readable, header read, nothing
// pending, not yet recorded, user agrees. Each failed check leaves the screen open with nothing
// recorded. Only after GravaNotaImportada returns is success announced and the dialog accepted, so
// an exception from it keeps the dialog open.
void TfrmControleNotaFiscalEntradaImportacao::btnImportarNFeClick()
{
    if (!nota.carregada) {
        informacao(QStringLiteral("Nenhuma nota selecionada para importar!"));
        return;
    }
    // A factor refused while typed and still in its cell stops the import.
    for (int l = 0; l < nota.itens.size() && l < cxGrid1->rowCount(); ++l)
        if (cxGrid1->item(l, cFator))
            leFator(cxGrid1, l);
    // Must come before mostraNota, which fills the editors from `nota.cab` and would wipe out
    // freight, insurance or transport data not yet read.
    leCabecalho();
    Connection &c = conexao();
    const Pendencias p = CadastrosPendentes(c, RecProj().iEmp, nota);
    mostraNota();
    if (p.alguma()) {
        // Collects the missing kinds in one message, so the user sees supplier, carrier and
        // product problems together and not one per attempt.
        QString texto = QStringLiteral("Impossível fazer a importação!\r\n");
        if (p.fornecedor)
            texto += QStringLiteral("Fornecedor não encontrado no cadastro!\r\n");
        if (p.transportador)
            texto += QStringLiteral("Transportador não encontrado no cadastro!\r\n");
        if (p.produtos)
            texto += QStringLiteral("Produto(s) não encontrado(s) no cadastro! Faça a importação dos cadastros ou selecione "
                                    "os registros correspondentes para cada item!\r\n");
        informacao(texto);
        return;
    }
    // Tested after the pending registrations, so the supplier is already identified at this point,
    // and before the question, so the user is not asked to confirm an import that would be
    // refused.
    if (notaJaCadastrada(c, nota)) {
        informacao(QStringLiteral("Esta nota já foi cadastrada!"));
        return;
    }
    if (!pergunta(QStringLiteral("Confirma a importação desta nota?")))
        return;
    // The sale price choice and the stock sector setting are read at this moment, so a change made
    // while the screen was open is taken into account.
    GravaNotaImportada(c, sessaoAtual(), nota, id_usuario_nota, CbValordeVenda->isChecked(),
                       inserir_custos_impostos_importacao_nfe, settings_print::chaves::CKSETORESTOQUE.ler());
    informacao(QStringLiteral("Nota importada com sucesso!"));
    accept();
}

void TfrmControleNotaFiscalEntradaImportacao::bnDownloadXMLClick()
{
    ArgumentosTela a;
    a.owner = this;
    // The unique_ptr deletes the screen as soon as exec returns, although it also has this window
    // as its owner. Qt removes a deleted child from its parent, so it is not deleted a second
    // time.
    std::unique_ptr<QDialog> tela(criaTela(QStringLiteral("TFrmImportarNotaFiscal"), a));
    if (!tela) {
        informacao(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(tela.get());
}

} // namespace invoices
