/*
 * Runs the editor of an outgoing invoice: it builds the screen, loads or creates the header
 * record, and keeps items, referenced documents and installments in step with it. Typed values go
 * from the widgets to the record with grava and come back with carrega; campoAlterado stands
 * between them and runs the lookups a changed column needs. Child rows are stored in their own
 * tables, so the header is saved before a child editor opens for a new row. A refusal shows a
 * message and throws Abort, which ends the running action. Posting leaves edit mode, so handlers
 * that continue call edit() again.
 */
#include "invoices/uDetalheNotaSaida.h"

#include "core/AppContext.h"
#include "invoices/ApoioTelas.h"
#include "invoices/EmissaoNFeSaida.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "core/uPadrao.h"
#include "invoices/uDetalheNotaFilhos.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace invoices {

using namespace core;

// Exact match on the four-digit text: "5202" is in the list, "5.202" or " 5202" is not, so the
// caller trims first. The codes starting with 1 and 2 matter for the entry purposes, since
// cfopAlterado refuses them for the exit ones.
bool cfopExigeReferenciado(const QString &cfop)
{
    static const QStringList lista{"1201", "1202", "2201", "2202", "5201", "5202", "5410", "5411", "5412", "5413", "5553",
                                   "5555", "5556", "6201", "6202", "6410", "6412", "6413", "6553", "6555", "6556"};
    return lista.contains(cfop);
}

// An empty state is accepted because the plate is optional. The comparison is case-sensitive, so
// the caller passes upper case: "SP" passes, "sp" does not.
bool ufPlacaValida(const QString &uf)
{
    static const QStringList ufs{"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                 "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO", "EX"};
    return uf.isEmpty() || ufs.contains(uf);
}

namespace {



// The :id and :emp pair for the grid queries. Each of them filters by company as well as by
// invoice, so a query using these parameters needs both names in its text.
Params chaveNota(int id)
{
    return Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}};
}


} // namespace

// Works in a fixed order: the record and its callbacks, the widgets with their bindings, the
// required columns, the button connections, and only then the opening. The callbacks and the state
// handler use widgets made here, so an earlier opening would reach pointers not yet assigned.
TfrmDetalheNotaSaida::TfrmDetalheNotaSaida(QWidget *sender, int id_usuario_nota_, int id_nota_saida)
    : TfrmModelo(sender), qrNotaSaida(conexao(), this), DSNotaSaida(qrNotaSaida), id_usuario_nota(id_usuario_nota_)
{
    setWindowTitle(QStringLiteral("Nota Fiscal de Saída"));
    // The null::text columns reserve places in the record for texts that are not read from
    // nota_saida. VerificaDadosCliente, transportadorAlterado and cfopAlterado fill them after
    // each load, and the read-only edits are bound to them like real columns.
    qrNotaSaida.setSql(
        QStringLiteral("select n.*, null::text as nome_cliente, null::text as cpf_cnpj_cliente, null::text as rg_ie_cliente, "
                       "null::text as endereco_cliente, null::text as cfop_descricao, ")
        + QLatin1String(colunasTransportador)
        + QStringLiteral(" from nota_saida n where n.id_nota_saida = :id_nota_saida and n.id_empresa = :id_empresa"));
    // The company is part of the key, so a post addresses the invoice of this company alone.
    qrNotaSaida.setTabela(QStringLiteral("nota_saida"), {QStringLiteral("id_nota_saida"), QStringLiteral("id_empresa")});
    qrNotaSaida.onNewRecord = [this] { qrNotaSaidaNewRecord(); };
    qrNotaSaida.beforePost = [this] { qrNotaSaidaBeforePost(); };
    // The handler touches buttons that are created further down; nothing may change the record's
    // state before the opening at the end of the constructor.
    connect(&qrNotaSaida, &RegistroTabela::stateChanged, this, [this] { DSNotaSaidaStateChange(); });

    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *cab = new QGridLayout;
    raiz->addLayout(cab);
    // Four captioned fields a row; a long text (a description, an address, a key) takes the room of two.
    int lin = 0, col = 0;
    // Places a caption and its widget; col counts pairs, and each pair takes two grid columns. A
    // field of two pairs at col 1 puts its label in grid column 2 and its widget in columns 3 to
    // 5, leaving col at 3. Another double field would need 3 + 2 = 5 pairs, more than 4, and
    // starts the next row.
    auto poe = [&](const QString &rotulo, QWidget *w, int pares = 1) {
        if (col + pares > 4) {
            col = 0;
            ++lin;
        }
        cab->addWidget(new QLabel(rotulo, pnPrincipal), lin, col * 2);
        cab->addWidget(w, lin, col * 2 + 1, 1, pares * 2 - 1);
        col += pares;
        if (col == 4) {
            col = 0;
            ++lin;
        }
    };
    // An empty column name leaves the edit unbound, so its text takes no part in grava and
    // carrega.
    auto edit = [&](QWidget *pai, const char *nome, const QString &coluna, bool somenteLeitura = false) {
        auto *e = new QLineEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        if (!coluna.isEmpty())
            DSNotaSaida.vincula(e, coluna);
        e->setReadOnly(somenteLeitura);
        return e;
    };
    // editingFinished comes on Enter and on losing the focus, even when nothing was typed;
    // campoAlterado filters out the unchanged case. The column is captured by value because the
    // connection outlives this call. campoAlterado can throw Abort, and Qt does not support
    // exceptions leaving a slot, so the call goes through guarded.
    auto alteracao = [this](QLineEdit *e, const QString &coluna) {
        connect(e, &QLineEdit::editingFinished, this, [this, coluna] { guarded([&] { campoAlterado(coluna); }); });
    };
    edDataEmissao = novaDataEdit(pnPrincipal);
    edDataEmissao->setObjectName(QStringLiteral("edDataEmissao"));
    DSNotaSaida.vincula(edDataEmissao, QStringLiteral("data_emissao"));
    edDataSaida = novaDataEdit(pnPrincipal);
    edDataSaida->setObjectName(QStringLiteral("edDataSaida"));
    DSNotaSaida.vincula(edDataSaida, QStringLiteral("data_saida"));
    poe(QStringLiteral("Emissão"), edDataEmissao);
    poe(QStringLiteral("Saída"), edDataSaida);
    edSerie = edit(pnPrincipal, "edSerie", QStringLiteral("serie"));
    poe(QStringLiteral("Série"), edSerie);
    edNumero = edit(pnPrincipal, "edNumero", QStringLiteral("numero"));
    poe(QStringLiteral("Número"), edNumero);
    // A fixed text bound to no column; the stored model is modelo_especie, set for a new record in
    // qrNotaSaidaNewRecord.
    edModelo = edit(pnPrincipal, "edModelo", {}, true);
    edModelo->setText(QStringLiteral("NFE"));
    poe(QStringLiteral("Modelo"), edModelo);
    edCfop = edit(pnPrincipal, "edCfop", QStringLiteral("cfop"));
    edCfop->setMaxLength(4);
    alteracao(edCfop, QStringLiteral("cfop"));
    btBuscaCFOP = new QPushButton(QStringLiteral("..."), pnPrincipal);
    btBuscaCFOP->setObjectName(QStringLiteral("btBuscaCFOP"));
    btBuscaCFOP->setToolTip(QStringLiteral("Buscar CFOP"));
    poe(QStringLiteral("CFOP"), campoComBotao(pnPrincipal, edCfop, btBuscaCFOP));
    edCfopDescricao = edit(pnPrincipal, "edCfopDescricao", QStringLiteral("cfop_descricao"), true);
    poe(QStringLiteral("Descrição do CFOP"), edCfopDescricao, 2);
    cbFinalidade = new QComboBox(pnPrincipal);
    cbFinalidade->setObjectName(QStringLiteral("cbFinalidade"));
    // The second argument is the stored value, and other code depends on it: cfopAlterado takes 0,
    // 3 and 9 as exits, and DSNotaSaidaStateChange takes 0 as the case without a returned invoice.
    // A new purpose needs a decision in both places.
    cbFinalidade->addItem(QStringLiteral("Normal (Saída)"), 0);
    cbFinalidade->addItem(QStringLiteral("Devolução (Saída)"), 3);
    cbFinalidade->addItem(QStringLiteral("Devolução (Entrada)"), 7);
    cbFinalidade->addItem(QStringLiteral("Normal (Entrada)"), 8);
    cbFinalidade->addItem(QStringLiteral("Garantia (Saída)"), 9);
    DSNotaSaida.vincula(cbFinalidade, QStringLiteral("finalidade"), QStringLiteral("Finalidade"), true);
    // activated reports only a choice made by the user, so loading the record into the combo does
    // not start the change handling again.
    connect(cbFinalidade, &QComboBox::activated, this, [this] { guarded([&] { campoAlterado(QStringLiteral("finalidade")); }); });
    poe(QStringLiteral("Finalidade"), cbFinalidade);
    edChaveAutorizacao = edit(pnPrincipal, "edChaveAutorizacao", QStringLiteral("chave_autorizacao"), true);
    poe(QStringLiteral("Chave de Acesso"), edChaveAutorizacao, 2);
    edChaveDevolvida = edit(pnPrincipal, "edChaveDevolvida", QStringLiteral("chave_nf_devolvida"));
    // Customer.
    edCodCliente = edit(pnPrincipal, "edCodCliente", QStringLiteral("id_cliente"));
    alteracao(edCodCliente, QStringLiteral("id_cliente"));
    btBuscaCliente = new QPushButton(QStringLiteral("..."), pnPrincipal);
    btBuscaCliente->setObjectName(QStringLiteral("btBuscaCliente"));
    btBuscaCliente->setToolTip(QStringLiteral("Buscar cliente"));
    poe(QStringLiteral("Cliente"), campoComBotao(pnPrincipal, edCodCliente, btBuscaCliente));
    poe(QStringLiteral("Chave NF Devolvida"), edChaveDevolvida);
    edNomeCliente = edit(pnPrincipal, "edNomeCliente", QStringLiteral("nome_cliente"), true);
    poe(QStringLiteral("Nome"), edNomeCliente, 2);
    edCpfCnpjCliente = edit(pnPrincipal, "edCpfCnpjCliente", QStringLiteral("cpf_cnpj_cliente"), true);
    poe(QStringLiteral("CPF/CNPJ"), edCpfCnpjCliente);
    edEnderecoCliente = edit(pnPrincipal, "edEnderecoCliente", QStringLiteral("endereco_cliente"), true);
    edRgIeCliente = edit(pnPrincipal, "edRgIeCliente", QStringLiteral("rg_ie_cliente"), true);
    poe(QStringLiteral("RG/IE"), edRgIeCliente);
    poe(QStringLiteral("Endereço"), edEnderecoCliente, 2);
    // Values.
    const struct {
        // The address of the member pointer, so that the loop below can create the edit and store
        // it in the right member.
        QLineEdit **campo;
        const char *nome, *coluna, *rotulo;
    } valores[] = {
        {&edValorProdutos, "edValorProdutos", "valor_produtos", "Valor dos Produtos"},
        {&edValorDesconto, "edValorDesconto", "valor_desconto", "Desconto"},
        {&edValorDespesas, "edValorDespesas", "valor_despesas", "Outras Despesas"},
        {&edValorFrete, "edValorFrete", "valor_frete", "Frete"},
        {&edValorSeguro, "edValorSeguro", "valor_seguro", "Seguro"},
        {&edValorTotal, "edValorTotal", "valor_total", "Valor Total da Nota"},
        {&edBaseIcms, "edBaseIcms", "valor_base_icms", "Base de Cálculo ICMS"},
        {&edValorIcms, "edValorIcms", "valor_icms", "Valor do ICMS"},
        {&edBaseIcmsSub, "edBaseIcmsSub", "valor_base_icms_sub", "Base de Cálculo ICMS ST"},
        {&edValorIcmsSub, "edValorIcmsSub", "valor_icms_sub", "Valor do ICMS ST"},
        {&edValorIpi, "edValorIpi", "valor_ipi", "Valor do IPI"},
        {&edValorPis, "edValorPis", "valor_pis", "Valor do PIS"},
        {&edValorCofins, "edValorCofins", "valor_cofins", "Valor da COFINS"}};
    for (const auto &v : valores) {
        const QString coluna = QString::fromLatin1(v.coluna);
        // Freight, insurance and other expenses are typed; the remaining ten values are results
        // and stay read-only.
        const bool editavel = coluna == QLatin1String("valor_frete") || coluna == QLatin1String("valor_seguro")
                              || coluna == QLatin1String("valor_despesas");
        *v.campo = edit(pnPrincipal, v.nome, coluna, !editavel);
        poe(QString::fromUtf8(v.rotulo), *v.campo);
    }
    // A change of freight or insurance recomputes the totals at once, through the early branch in
    // campoAlterado.
    alteracao(edValorFrete, QStringLiteral("valor_frete"));
    alteracao(edValorSeguro, QStringLiteral("valor_seguro"));

    // Tabs.
    PageControlNFE = new QTabWidget(pnPrincipal);
    PageControlNFE->setObjectName(QStringLiteral("PageControlNFE"));
    raiz->addWidget(PageControlNFE);
    // Builds one tab with a grid and its three buttons. The pointers are taken by reference
    // because the members are assigned here, and the layout is returned so that the billing tab
    // can add a row below the buttons.
    auto aba = [&](const QString &titulo, QTableView *&g, ResultModel *&m, const char *nome, QPushButton *&ad,
                   QPushButton *&rm, QPushButton *&ed, const char *nAd, const char *nRm, const char *nEd) {
        auto *w = new QWidget(PageControlNFE);
        auto *l = new QGridLayout(w);
        g = grade(w, nome, m);
        l->addWidget(g, 0, 0, 1, 3);
        ad = new QPushButton(QStringLiteral("Adicionar"), w);
        ad->setObjectName(QString::fromLatin1(nAd));
        rm = new QPushButton(QStringLiteral("Remover"), w);
        rm->setObjectName(QString::fromLatin1(nRm));
        ed = new QPushButton(QStringLiteral("Alterar"), w);
        ed->setObjectName(QString::fromLatin1(nEd));
        l->addWidget(ad, 1, 0);
        l->addWidget(rm, 1, 1);
        l->addWidget(ed, 1, 2);
        PageControlNFE->addTab(w, titulo);
        return l;
    };
    aba(QStringLiteral("Itens"), grItens, qrItens, "grItens", btAdicionarItem, btRemoverItem, btEditarItem,
        "btAdicionarItem", "btRemoverItem", "btEditarItem");
    aba(QStringLiteral("Doc. Referenciados"), grDocs, qrDocs, "grDocs", btAdicionarDoc, btRemoverDoc, btEditarDoc,
        "btAdicionarDoc", "btRemoverDoc", "btEditarDoc");
    QGridLayout *fat = aba(QStringLiteral("Faturamento"), grDuplicatas, qrDuplicatas, "grDuplicatas",
                           btAdicionarDuplicata, btRemoverDuplicata, btEditarDuplicata, "btAdicionarDuplicata",
                           "btRemoverDuplicata", "btEditarDuplicata");
    // Grid heads: the captions of the columns, never their names.
    const std::pair<const char *, const char *> cabecalhos[] = {
        {"item", "Item"}, {"codigo", "Código"}, {"produto", "Produto"}, {"cst", "CST"}, {"cfop", "CFOP"},
        {"quantidade", "Quantidade"}, {"peso", "Peso"}, {"valor_unitario", "Valor Unitário"}, {"subtotal", "Subtotal"},
        {"valor_desconto", "Desconto"}, {"valor_total", "Total"}, {"valor_icms", "ICMS"}, {"valor_ipi", "IPI"},
        {"tipo", "Documento"}, {"chave_nfe", "Chave"}, {"numero_ecf", "Nº ECF"}, {"numero_cupom_ecf", "Nº Cupom"},
        {"numero_duplicata", "Número"}, {"valor", "Valor"}, {"data_vencimento", "Vencimento"}};
    // One list serves the three grids: captions go by column name and are registered before any
    // rows are loaded. A column renamed in a query of reabreGrades has to be renamed here as well.
    for (ResultModel *m : {qrItens, qrDocs, qrDuplicatas})
        for (const auto &c : cabecalhos)
            m->setCaption(QString::fromLatin1(c.first), QString::fromUtf8(c.second));
    // Index 2 is the billing tab because it is the third one added; btSalvarClick relies in the
    // same way on index 1 for the referenced documents. Inserting a tab ahead of them breaks both.
    QWidget *wFat = PageControlNFE->widget(2);
    edNumeroFatura = edit(wFat, "edNumeroFatura", QStringLiteral("numero_fatura"));
    cbTipoPagamento = new QComboBox(wFat);
    cbTipoPagamento->setObjectName(QStringLiteral("cbTipoPagamento"));
    cbTipoPagamento->addItem(QStringLiteral("A Vista"), 0);
    cbTipoPagamento->addItem(QStringLiteral("A prazo"), 1);
    DSNotaSaida.vincula(cbTipoPagamento, QStringLiteral("tipo_pagamento"), QStringLiteral("Tipo Pagamento"), true);
    auto *linhaFatura = new QHBoxLayout;
    linhaFatura->addWidget(new QLabel(QStringLiteral("Número da Fatura"), wFat));
    linhaFatura->addWidget(edNumeroFatura, 1);
    linhaFatura->addWidget(new QLabel(QStringLiteral("Tipo de Pagamento"), wFat));
    linhaFatura->addWidget(cbTipoPagamento, 1);
    fat->addLayout(linhaFatura, 2, 0, 1, 3);
    meObservacoes = new QPlainTextEdit(PageControlNFE);
    meObservacoes->setObjectName(QStringLiteral("meObservacoes"));
    DSNotaSaida.vincula(meObservacoes, QStringLiteral("info_complementar"));
    PageControlNFE->addTab(meObservacoes, QStringLiteral("Informações Complementares"));
    auto *wCarta = new QWidget(PageControlNFE);
    auto *lCarta = new QFormLayout(wCarta);
    edCartaSequencial = edit(wCarta, "edCartaSequencial", QStringLiteral("carta_correcao_sequencial"), true);
    meCartaCorrecao = new QPlainTextEdit(wCarta);
    meCartaCorrecao->setObjectName(QStringLiteral("meCartaCorrecao"));
    // The correction letter is shown here but not typed; this screen edits neither its text nor
    // its sequence number.
    meCartaCorrecao->setReadOnly(true);
    DSNotaSaida.vincula(meCartaCorrecao, QStringLiteral("carta_correcao"));
    lCarta->addRow(QStringLiteral("Sequência"), edCartaSequencial);
    lCarta->addRow(QStringLiteral("Texto"), meCartaCorrecao);
    PageControlNFE->addTab(wCarta, QStringLiteral("Carta de Correção"));
    // The carrier tab is built and bound by a shared helper. Its widgets are copied into members
    // so that the handlers of this class can reach them, and the change handler for the carrier
    // code can be connected only after that.
    const AbaTransportador t = montaAbaTransportador(PageControlNFE, DSNotaSaida, QStringLiteral("Modalidade do frete"));
    edCodTransportador = t.edCodTransportador;
    edNomeTransportador = t.edNomeTransportador;
    edCnpjTransportador = t.edCnpjTransportador;
    edIeTransportador = t.edIeTransportador;
    edNumeroVolumes = t.edNumeroVolumes;
    edQuantidadeVolumes = t.edQuantidadeVolumes;
    edEspecie = t.edEspecie;
    edMarca = t.edMarca;
    edPesoLiquido = t.edPesoLiquido;
    edPesoBruto = t.edPesoBruto;
    edPlaca = t.edPlaca;
    edPlacaUf = t.edPlacaUf;
    edRntc = t.edRntc;
    cbModalidade = t.cbModalidade;
    btBuscaTransportador = t.btBuscaTransportador;
    alteracao(edCodTransportador, QStringLiteral("id_transportador"));
    PageControlNFE->setCurrentIndex(0);

    // Labels of the required columns.
    const std::pair<const char *, const char *> obrig[] = {
        {"id_nota_saida", "Id Nota"}, {"id_empresa", "Id Empresa"},       {"id_cliente", "Cliente"},
        {"id_usuario", "ID Usuário"}, {"numero", "Número"},              {"modelo_especie", "Modelo/Espécie"},
        {"cfop", "CFOP"},             {"id_situacao", "id_situacao"},    {"finalidade", "Finalidade"},
        {"tipo_pagamento", "Tipo Pagamento"}, {"transp_modalidade", "Modalidade do frete"}};
    for (const auto &o : obrig)
        qrNotaSaida.defineCampo(QString::fromLatin1(o.first), QString::fromUtf8(o.second), true);

    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btSalvar, this, &TfrmDetalheNotaSaida::btSalvarClick);
    conecta(btCancelar, this, &TfrmDetalheNotaSaida::btCancelarClick);
    conecta(btAdicionarItem, this, &TfrmDetalheNotaSaida::btAdicionarItemClick);
    conecta(btEditarItem, this, &TfrmDetalheNotaSaida::btEditarItemClick);
    conecta(btRemoverItem, this, &TfrmDetalheNotaSaida::btRemoverItemClick);
    conecta(btAdicionarDoc, this, &TfrmDetalheNotaSaida::btAdicionarDocClick);
    conecta(btEditarDoc, this, &TfrmDetalheNotaSaida::btEditarDocClick);
    conecta(btRemoverDoc, this, &TfrmDetalheNotaSaida::btRemoverDocClick);
    conecta(btAdicionarDuplicata, this, &TfrmDetalheNotaSaida::btAdicionarDuplicataClick);
    conecta(btEditarDuplicata, this, &TfrmDetalheNotaSaida::btEditarDuplicataClick);
    conecta(btRemoverDuplicata, this, &TfrmDetalheNotaSaida::btRemoverDuplicataClick);
    conecta(btBuscaCliente, this, &TfrmDetalheNotaSaida::acBuscaCliente);
    conecta(btBuscaCFOP, this, &TfrmDetalheNotaSaida::acBuscaCFOP);
    conecta(btBuscaTransportador, this, &TfrmDetalheNotaSaida::acBuscaTransportador);
    teclas()->enterComoTab = true;
    // Enter moves to the next field on this form, except in the notes, where it has to break the
    // line.
    teclas()->ignoraEnter.insert(QStringLiteral("meObservacoes"));

    // Opening.
    qrNotaSaida.bind(QStringLiteral("id_nota_saida"), id_nota_saida);
    qrNotaSaida.bind(QStringLiteral("id_empresa"), RecProj().iEmp);
    // With id 0 the query is still opened, to give the record its columns, and append() then runs
    // qrNotaSaidaNewRecord. An id that finds no row gets neither append nor edit, so the editing
    // buttons stay disabled.
    qrNotaSaida.open();
    if (id_nota_saida == 0) {
        qrNotaSaida.append();
    } else if (!qrNotaSaida.isEmpty()) {
        // Only an invoice being typed is edited: an authorised, cancelled or denied one has spent its number.
        if (qrNotaSaida.asInt(QStringLiteral("id_situacao")) == kNotaEmDigitacao)
            qrNotaSaida.edit();
        // The three lookups write their display texts into the record, so carrega has to come
        // after them to show those texts.
        VerificaDadosCliente();
        transportadorAlterado();
        cfopAlterado();
        DSNotaSaida.carrega();
    }
    reabreGrades();
    // Applied directly as well, so that an invoice which was only opened for viewing gets its
    // buttons and fields disabled too.
    DSNotaSaidaStateChange();
    // Published last, once the widgets exist and the record is open; a constructor that throws
    // leaves the pointer as it was.
    frmDetalheNotaSaida = this;
}

TfrmDetalheNotaSaida::~TfrmDetalheNotaSaida()
{
    // Another editor may have put itself there since, and its pointer must survive the end of this
    // one.
    if (frmDetalheNotaSaida == this)
        frmDetalheNotaSaida = nullptr;
}

QString TfrmDetalheNotaSaida::info_complementar() const
{
    // Reads the widget and not the record, so text typed but not yet written to the record is
    // included.
    return meObservacoes->toPlainText();
}

// Writes widget and record together: with the record alone, the next grava would put the old
// widget text back. Outside edit mode only the display changes.
void TfrmDetalheNotaSaida::setInfoComplementar(const QString &texto)
{
    meObservacoes->setPlainText(texto);
    if (qrNotaSaida.editando())
        qrNotaSaida.setValue(QStringLiteral("info_complementar"), texto);
}

void TfrmDetalheNotaSaida::qrNotaSaidaNewRecord()
{
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    // Only a proposal, kept so that qrNotaSaidaBeforePost can tell an untouched number from a
    // typed one. The number is reserved at the first save.
    m_numeroProposto = numeroNfeProposto(c, emp);
    qrNotaSaida.setValue(QStringLiteral("numero"), m_numeroProposto);
    qrNotaSaida.setValue(QStringLiteral("serie"), serieNfe(c, emp));
    qrNotaSaida.setValue(QStringLiteral("id_empresa"), emp);
    qrNotaSaida.setValue(QStringLiteral("modelo_especie"), 6);
    qrNotaSaida.setValue(QStringLiteral("id_usuario"), id_usuario_nota);
    qrNotaSaida.setValue(QStringLiteral("data_emissao"), QDate::currentDate());
    qrNotaSaida.setValue(QStringLiteral("data_saida"), QDate::currentDate());
    qrNotaSaida.setValue(QStringLiteral("finalidade"), 0);
    qrNotaSaida.setValue(QStringLiteral("id_situacao"), 0);
    qrNotaSaida.setValue(QStringLiteral("tipo_pagamento"), 0);
    qrNotaSaida.setValue(QStringLiteral("transp_modalidade"), 1);
    qrNotaSaida.setValue(QStringLiteral("transp_quantidade_volumes"), 1);
    zeraValores(qrNotaSaida, valoresCabecalho);
    const QString cfop = settings_print::chaves::EDNFECFOPSAIDAPADRAO.ler();
    // An unset default is stored as null and not as empty text, so the required-field check sees a
    // missing CFOP.
    qrNotaSaida.setValue(QStringLiteral("cfop"), cfop.isEmpty() ? QVariant() : QVariant(cfop));
    const QString info = settings_print::chaves::EDNFEINFOCOMPLEMENTARPADRAO.ler();
    qrNotaSaida.setValue(QStringLiteral("info_complementar"), info.isEmpty() ? QVariant() : QVariant(info));
    // Fetches the description of the default code. cfopAlterado reads the purpose from the combo,
    // which during construction still stands at its first entry, value 0, the same as the
    // finalidade set above.
    if (!cfop.isEmpty())
        cfopAlterado();
}

// Completes and checks the header just before it is written. The order counts: the id comes first
// because it is a required column, then the checks that may refuse, and the reservation of the
// number last, so a refused save does not use up a number.
void TfrmDetalheNotaSaida::qrNotaSaidaBeforePost()
{
    Connection &c = conexao();
    const bool inserindo = qrNotaSaida.state() == EstadoRegistro::Inserindo;
    // A PostgreSQL sequence does not step back on a rollback, so a save refused below leaves a gap
    // in the ids; the ids must not be taken as continuous.
    if (inserindo)
        qrNotaSaida.setValue(QStringLiteral("id_nota_saida"),
                             c.exec(QStringLiteral("select nextval('nota_saida_id_nota_saida_seq')")).field(0, 0).asInt());
    verificaObrigatoriosNota(qrNotaSaida, DSNotaSaida);
    // Normalised before the test and written back below, so " sp " is stored as "SP" and a blank
    // one as null.
    const QString uf = qrNotaSaida.asString(QStringLiteral("transp_placa_uf")).trimmed().toUpper();
    if (!ufPlacaValida(uf)) {
        edPlacaUf->setFocus();
        informacao(QStringLiteral("UF da placa do veículo de transporte inválida!"));
        throw Abort();
    }
    qrNotaSaida.setValue(QStringLiteral("transp_placa_uf"), uf.isEmpty() ? QVariant() : QVariant(uf));
    if (inserindo) {
        // The first store takes the number: the proposed one from the counter atomically, a typed one
        // moves the counter only upward.
        const int digitado = qrNotaSaida.asInt(QStringLiteral("numero"));
        // Proposed 120 and still 120 passes no number and lets the counter decide; 150 typed over
        // it passes 150. The stored number may therefore differ from the proposal, and salvaNota
        // shows it after the refresh.
        const std::optional<int> n = digitado == m_numeroProposto ? std::nullopt : std::optional<int>(digitado);
        qrNotaSaida.setValue(QStringLiteral("numero"), reservaNumeroNfe(c, RecProj().iEmp, n));
    }
}

// Allows editing only while the record is being edited or inserted. campoAlterado calls it too,
// because the purpose decides whether the key of the returned invoice can be typed: with 0 it is
// read-only, with another value it is open.
void TfrmDetalheNotaSaida::DSNotaSaidaStateChange()
{
    const bool ed = qrNotaSaida.editando();
    for (QPushButton *b : {btSalvar, btAdicionarItem, btRemoverItem, btEditarItem, btAdicionarDoc, btRemoverDoc,
                           btEditarDoc, btAdicionarDuplicata, btRemoverDuplicata, btEditarDuplicata, btBuscaCliente,
                           btBuscaCFOP, btBuscaTransportador})
        b->setEnabled(ed);
    DSNotaSaida.habilita(ed);
    if (ed) {
        const bool normal = qrNotaSaida.asInt(QStringLiteral("finalidade")) == 0;
        edChaveDevolvida->setReadOnly(normal);
    }
}

// Reloads the three grids from the database, so they show stored rows only; an invoice not yet
// saved has id 0 and gets empty grids. Code that needs row counts or item flags reads these models
// and depends on this having run after the last change.
void TfrmDetalheNotaSaida::reabreGrades()
{
    Connection &c = conexao();
    const int id = idNota();
    // efetuar_calculos must stay the last selected column, because the last column is the one
    // hidden below. The left join keeps an item whose material is not found, with empty code and
    // name. The weight is per line: 0.250 a unit times 3 gives 0.750, and a cst of 0 is shown as
    // 00.
    qrItens->setResult(c.exec(
        QStringLiteral("select i.item, m.mat_004 as codigo, m.mat_003 as produto, lpad(i.cst::text, 2, '0') as cst, i.cfop, i.quantidade, "
                       "(i.peso_unitario_liquido * i.quantidade)::numeric(15,3) as peso, i.valor_unitario, ")
            // the item's goods value as the header sums it and the NF-e carries it
            + sqlValorProdutosItem(QStringLiteral("i.")) + QStringLiteral(
                       "::numeric(15,2) as subtotal, i.valor_desconto, i.valor_total, i.valor_icms, "
                       "i.valor_ipi, i.efetuar_calculos from nota_saida_item i "
                       "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
                       "where i.id_nota_saida = :id and i.id_empresa = :emp order by i.item"),
        chaveNota(id)));
    // The flag of each item is read from the grid's rows, not shown.
    grItens->setColumnHidden(qrItens->columnCount() - 1, true);
    qrDocs->setResult(c.exec(
        QStringLiteral("select item, case when tipo_doc = 'ECF' then 'Cupom fiscal (ECF)' else 'SAT / NFe' end as tipo, "
                       "chave_nfe, numero_ecf, numero_cupom_ecf from nota_saida_doc_referenciado "
                       "where id_nota_saida = :id and id_empresa = :emp order by item"),
        chaveNota(id)));
    qrDuplicatas->setResult(c.exec(QStringLiteral("select item, numero_duplicata, valor, data_vencimento "
                                                  "from nota_saida_duplicata where id_nota_saida = :id and "
                                                  "id_empresa = :emp order by item"),
                                   chaveNota(id)));
}

// Stores the header and brings the screen back in step. The hook before the post runs inside the
// transaction, so its database work on this connection belongs to the same unit as the insert. On
// return the record is no longer in edit mode; a caller that goes on editing must call edit().
void TfrmDetalheNotaSaida::salvaNota()
{
    DSNotaSaida.grava();
    Connection &c = conexao();
    c.transaction([&] { qrNotaSaida.post(); });
    // A new invoice gets its id during the post, so the query still holds 0 and has to be given
    // the real one, or refresh would find no row.
    qrNotaSaida.bind(QStringLiteral("id_nota_saida"), idNota());
    qrNotaSaida.refresh();
    // The refresh brings the placeholder columns back as null, so the lookups have to run again
    // before carrega shows the record.
    VerificaDadosCliente();
    transportadorAlterado();
    cfopAlterado();
    reabreGrades();
    RateiaFreteSeguro();
    DSNotaSaida.carrega();
}

// A child row needs the id of a stored invoice. A new invoice is saved only after the user agrees,
// and declining throws Abort, so no child editor opens; an invoice already stored is saved without
// asking. Edit mode is restored afterwards.
void TfrmDetalheNotaSaida::salvaAntesDeFilho()
{
    if (qrNotaSaida.state() == EstadoRegistro::Inserindo && !confirmaSalvarNota(this))
        throw Abort();
    salvaNota();
    qrNotaSaida.edit();
}

void TfrmDetalheNotaSaida::AtualizaTotalNota()
{
    if (!qrNotaSaida.editando())
        return;
    // Typed values go into the record first: the sums need them, and the carrega at the end would
    // otherwise overwrite them with older ones.
    DSNotaSaida.grava();
    atualizaTotaisCabecalho(qrNotaSaida, TipoNota::Saida, idNota());
    DSNotaSaida.carrega();
}

// Spreads freight and insurance of the record over the stored items; without an id there are no
// stored items to share them.
void TfrmDetalheNotaSaida::RateiaFreteSeguro()
{
    if (idNota() == 0)
        return;
    // The namespace is needed because the member of the same name hides the free function here.
    invoices::RateiaFreteSeguro(conexao(), TipoNota::Saida, idNota(), RecProj().iEmp,
                                moeda(qrNotaSaida.value(QStringLiteral("valor_frete"))),
                                moeda(qrNotaSaida.value(QStringLiteral("valor_seguro"))));
}

void TfrmDetalheNotaSaida::ReordenaItensNf(const QString &tabela)
{
    invoices::ReordenaItensNf(conexao(), TipoNota::Saida, tabela, idNota(), RecProj().iEmp);
}

// Fills the customer's display columns from id_cliente. No id clears them quietly; an id unknown
// in this company also empties the code while editing, refreshes the screen before the message and
// throws Abort, so no texts of an earlier customer stay beside a wrong code.
void TfrmDetalheNotaSaida::VerificaDadosCliente()
{
    const QVariant id = qrNotaSaida.value(QStringLiteral("id_cliente"));
    auto limpa = [this] {
        for (const char *c : {"nome_cliente", "cpf_cnpj_cliente", "rg_ie_cliente", "endereco_cliente"})
            qrNotaSaida.setValue(QString::fromLatin1(c), QVariant());
    };
    if (!id.isValid() || id.toString().isEmpty()) {
        limpa();
        return;
    }
    // nullif turns empty parts into null and concat_ws skips nulls, so "A", "" and "C" give "A C"
    // without a double blank. The result is cut at 100 characters.
    const Result r = conexao().exec(
        QStringLiteral("select c.cli_002, c.cli_004, c.cli_005, "
                       "left(concat_ws(' ', nullif(c.cep_004,''), nullif(c.cli_008,''), nullif(c.cidade_desc,'')), 100) "
                       "from clientes c "
                       "where c.cli_001 = :id and c.emp_001 = :emp"),
        Params{{QStringLiteral("id"), id.toInt()}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        limpa();
        if (qrNotaSaida.editando())
            qrNotaSaida.setValue(QStringLiteral("id_cliente"), QVariant());
        DSNotaSaida.carrega();
        informacao(QStringLiteral("Cliente não encontrado!"));
        throw Abort();
    }
    qrNotaSaida.setValue(QStringLiteral("nome_cliente"), r.field(0, 0).value());
    qrNotaSaida.setValue(QStringLiteral("cpf_cnpj_cliente"), r.field(0, 1).value());
    qrNotaSaida.setValue(QStringLiteral("rg_ie_cliente"), r.field(0, 2).value());
    qrNotaSaida.setValue(QStringLiteral("endereco_cliente"), r.field(0, 3).value());
}

void TfrmDetalheNotaSaida::transportadorAlterado()
{
    dadosTransportador(qrNotaSaida, DSNotaSaida);
}

// Looks up the description of the code and checks its direction. An empty code only clears the
// description; an unknown or wrong one is removed while editing, and Abort stops the caller.
// salvaNota and the opening use it too, since the description is not read with the header row.
void TfrmDetalheNotaSaida::cfopAlterado()
{
    const QString cfop = qrNotaSaida.asString(QStringLiteral("cfop"));
    if (cfop.isEmpty()) {
        qrNotaSaida.setValue(QStringLiteral("cfop_descricao"), QVariant());
        return;
    }
    const Result r = conexao().exec(QStringLiteral("select cfop_descricao from cfop where cfop_codigo = :c"),
                                    Params{{QStringLiteral("c"), cfop}});
    auto limpa = [this] {
        qrNotaSaida.setValue(QStringLiteral("cfop_descricao"), QVariant());
        if (qrNotaSaida.editando())
            qrNotaSaida.setValue(QStringLiteral("cfop"), QVariant());
        DSNotaSaida.carrega();
    };
    if (r.isEmpty()) {
        limpa();
        aviso(QStringLiteral("CFOP não encontrada(o)!"));
        throw Abort();
    }
    const int fin = cbFinalidade->currentData().toInt();
    const bool finalidadeSaida = fin == 0 || fin == 3 || fin == 9;
    // With an exit purpose the code has to start with 5 or 6: "5102" passes and "1202" is refused,
    // while purpose 7 accepts "1202". The test is made only in edit mode, so showing a stored
    // invoice or refreshing it after a post is not refused here.
    if (qrNotaSaida.editando() && finalidadeSaida && !cfop.startsWith(QLatin1Char('5')) && !cfop.startsWith(QLatin1Char('6'))) {
        limpa();
        informacao(QStringLiteral("O CFOP informado não é de saída!"));
        throw Abort();
    }
    qrNotaSaida.setValue(QStringLiteral("cfop_descricao"), r.field(0, 0).value());
}

// Common path of typed changes and lookup choices. The old value is taken before grava, because
// afterwards the record already holds the new one; equal values end the call, so merely leaving a
// field costs no query and shows no message.
void TfrmDetalheNotaSaida::campoAlterado(const QString &coluna)
{
    if (!qrNotaSaida.editando())
        return;
    const QVariant antes = qrNotaSaida.value(coluna);
    // The typed code is checked while it is still only in the edit, before grava writes it to the
    // record; the former value is passed along.
    if (coluna == QLatin1String("id_cliente"))
        verificaCodigoNumerico(edCodCliente, antes);
    else if (coluna == QLatin1String("id_transportador"))
        verificaCodigoNumerico(edCodTransportador, antes);
    DSNotaSaida.grava();
    if (qrNotaSaida.value(coluna) == antes)
        return;
    if (coluna == QLatin1String("id_cliente"))
        VerificaDadosCliente();
    else if (coluna == QLatin1String("id_transportador"))
        transportadorAlterado();
    else if (coluna == QLatin1String("cfop"))
        cfopAlterado();
    else if (coluna == QLatin1String("valor_frete") || coluna == QLatin1String("valor_seguro")) {
        // The items' shares, and with them their ICMS, follow.
        AtualizaTotalNota();
        reabreGrades();
        // AtualizaTotalNota has already loaded the widgets, and these two columns do not affect
        // which fields are open, so the common ending is skipped.
        return;
    }
    // Needed for the purpose, which has no branch above: it opens or locks the key of the returned
    // invoice.
    DSNotaSaidaStateChange();
    DSNotaSaida.carrega();
}


// Checks what the post does not: the CFOP with its own message, and the referenced documents its
// code may demand. Abort from here or from salvaNota keeps accept() from being reached, so the
// dialog stays open.
void TfrmDetalheNotaSaida::btSalvarClick()
{
    if (!qrNotaSaida.editando())
        return;
    DSNotaSaida.grava();
    const QString cfop = edCfop->text().trimmed();
    if (cfop.isEmpty()) {
        dialogs().message({QStringLiteral("Informe o CFOP da NFe"), QString(), MsgIcon::None, MsgButtons::Ok, MsgResult::Ok},
                          this);
        throw Abort();
    }
    // The grid holds stored documents, so counting its rows is enough. "5202" with no row switches
    // to the documents tab, while "5102" is not in the list and goes on to the save.
    if (cfopExigeReferenciado(cfop) && qrDocs->rowCount() == 0) {
        PageControlNFE->setCurrentIndex(1);
        informacao(QStringLiteral("O CFOP %1 exige que seja informadas as chaves dos documentos fiscais referenciados!")
                       .arg(cfop));
        throw Abort();
    }
    salvaNota();
    accept();
}

// Drops only the header changes not yet posted. A header saved ahead of a child editor, and the
// rows stored by those editors, stay in the database.
void TfrmDetalheNotaSaida::btCancelarClick()
{
    if (qrNotaSaida.editando())
        qrNotaSaida.cancel();
    reject();
}

void TfrmDetalheNotaSaida::btAdicionarItemClick()
{
    if (qrNotaSaida.editando()) {
        DSNotaSaida.grava();
        // Checked before the invoice is saved and the item editor opened, so an item is not
        // started under a header without a CFOP.
        if (qrNotaSaida.asString(QStringLiteral("cfop")).isEmpty()) {
            aviso(QStringLiteral("CFOP Inválido!\n\nDigite um CFOP válido para poder continuar!"));
            throw Abort();
        }
        salvaAntesDeFilho();
    }
    const int n = qrItens->rowCount();
    // A new item follows the calculation flag of the last one in the grid, or starts with true
    // when there is none. It has to be set after the save, which reloads the grid, and before the
    // item editor is built.
    ultima_flag_efetuar_ = n == 0 || qrItens->field(n - 1, QStringLiteral("efetuar_calculos")).asBool();
    {
        TfrmDetalheNotaSaidaItem f(this, idNota(), 0);
        dialogs().exec(&f);
    }
    // Runs after a cancelled item editor as well, since the dialog's result is not examined. The
    // totals go into the record first, salvaNota stores them, and edit() reopens the header for
    // the next action.
    AtualizaTotalNota();
    salvaNota();
    qrNotaSaida.edit();
}

void TfrmDetalheNotaSaida::btEditarItemClick()
{
    const int item = itemSelecionado(grItens, qrItens);
    // Zero means that no row is selected; item numbers passed to the editor are therefore
    // non-zero, and 0 is kept for adding.
    if (item == 0)
        return;
    {
        TfrmDetalheNotaSaidaItem f(this, idNota(), item);
        dialogs().exec(&f);
    }
    if (qrNotaSaida.editando()) {
        salvaNota();
        qrNotaSaida.edit();
        AtualizaTotalNota();
    }
    reabreGrades();
}

// The grids are reloaded only when a row was really removed. Table and grid have to belong
// together, because the selected item number is applied to the table named here.
void TfrmDetalheNotaSaida::removeLinha(QTableView *grade, ResultModel *m, const QString &tabela)
{
    if (removeLinhaNota(TipoNota::Saida, grade, m, tabela, idNota()))
        reabreGrades();
}

void TfrmDetalheNotaSaida::btRemoverItemClick()
{
    removeLinha(grItens, qrItens, QStringLiteral("nota_saida_item"));
    // The header sums still include the removed item until they are recomputed.
    AtualizaTotalNota();
}

void TfrmDetalheNotaSaida::btAdicionarDocClick()
{
    // Gives a new invoice its id before the editor below receives it; idNota() must not be read
    // ahead of this call.
    if (qrNotaSaida.editando())
        salvaAntesDeFilho();
    TfrmDetalheNotaSaidaDocReferenciado f(this, idNota(), 0);
    dialogs().exec(&f);
    reabreGrades();
}

void TfrmDetalheNotaSaida::btEditarDocClick()
{
    if (alteraLinhaNota<TfrmDetalheNotaSaidaDocReferenciado>(this, grDocs, qrDocs, idNota()))
        reabreGrades();
}

void TfrmDetalheNotaSaida::btRemoverDocClick()
{
    removeLinha(grDocs, qrDocs, QStringLiteral("nota_saida_doc_referenciado"));
}

void TfrmDetalheNotaSaida::btAdicionarDuplicataClick()
{
    // The save comes first because both the comparison below and the value proposed by the editor
    // rest on the stored invoice.
    if (qrNotaSaida.editando())
        salvaAntesDeFilho();
    // With a total of 500.00, installments of 500.00 are refused, while 499.99 opens the editor
    // with 0.01 proposed. An invoice with total zero is refused too, since 0 >= 0.
    if (somaDuplicatas(conexao(), TipoNota::Saida, idNota(), RecProj().iEmp)
        >= moeda(qrNotaSaida.value(QStringLiteral("valor_total")))) {
        informacao(QStringLiteral("O valor das duplicatas já atingiu o valor total da nota!"));
        throw Abort();
    }
    TfrmDetalheNotaSaidaDuplicata f(this, idNota(), 0);
    dialogs().exec(&f);
    reabreGrades();
}

void TfrmDetalheNotaSaida::btEditarDuplicataClick()
{
    if (alteraLinhaNota<TfrmDetalheNotaSaidaDuplicata>(this, grDuplicatas, qrDuplicatas, idNota()))
        reabreGrades();
}

void TfrmDetalheNotaSaida::btRemoverDuplicataClick()
{
    removeLinha(grDuplicatas, qrDuplicatas, QStringLiteral("nota_saida_duplicata"));
}

void TfrmDetalheNotaSaida::acBuscaCliente()
{
    if (!qrNotaSaida.editando())
        return;
    // The search is limited to customers of this company with sit_001 equal to 4.
    // VerificaDadosCliente tests only the company, so a code typed by hand can name a customer
    // this list leaves out.
    escolhe(busca(this,
                  QStringLiteral("select c.cli_001, c.cli_002, c.cli_012, c.cli_013, fn_situacoes(c.sit_001) from clientes c"),
                  {0, 1, 2, 3, 4},
                  {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Telefone 1"),
                   QStringLiteral("Telefone 2"), QStringLiteral("Status")},
                  1, QStringLiteral(" c.sit_001 = 4 and c.emp_001 = ") + QString::number(RecProj().iEmp), 800, 500),
            edCodCliente, QStringLiteral("id_cliente"));
}

void TfrmDetalheNotaSaida::escolhe(const std::optional<QVariant> &v, QLineEdit *edit, const QString &coluna)
{
    // No value means the search was closed without a choice, and the field keeps its content.
    if (!v)
        return;
    // setText does not raise editingFinished, so the change handling has to be called by hand.
    edit->setText(v->toString());
    campoAlterado(coluna);
}

void TfrmDetalheNotaSaida::acBuscaCFOP()
{
    // The search opens only in edit mode; campoAlterado would ignore the choice otherwise and
    // leave the edit differing from the record.
    if (qrNotaSaida.editando())
        escolhe(buscaCfop(this), edCfop, QStringLiteral("cfop"));
}

void TfrmDetalheNotaSaida::acBuscaTransportador()
{
    if (qrNotaSaida.editando())
        escolhe(buscaTransportador(this), edCodTransportador, QStringLiteral("id_transportador"));
}

} // namespace invoices
