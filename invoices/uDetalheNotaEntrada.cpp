/*
 * Builds two dialogs for an incoming invoice: the header form with its grids of items, referenced
 * documents and instalments, and the form of a single item. In both, an edited control is written
 * to the record, the changed column decides which lookup or calculation runs, and the record is
 * loaded back into the controls. Child rows refer to the invoice by its id, so a new header is
 * saved before a child dialog opens, and the header goes back into edit afterwards. The item form
 * reads its tax regime and default CFOP from that saved header. Failed lookups clear the code,
 * tell the user and throw Abort, which stops the steps that follow.
 */
#include "invoices/uDetalheNotaEntrada.h"

#include "core/AppContext.h"
#include "invoices/ApoioTelas.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uPadrao.h"
#include "invoices/uDetalheNotaFilhos.h"
#include "registers/uDetalheProduto.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace invoices {

using namespace core;

namespace {

// The parameter names must match the :id and :emp placeholders of the three grid queries in
// reabreGrades. The company comes from the current session, so an id belonging to another company
// yields no rows.
Params chaveNota(int id)
{
    return Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}};
}


} // namespace

// Builds the controls first, then opens the record, because opening fills controls that must
// already be bound. An id of 0 starts a new invoice; another id loads that invoice of the current
// company.
TfrmDetalheNotaFiscalEntrada::TfrmDetalheNotaFiscalEntrada(QWidget *sender, int id_usuario_nota_, int id_nota_entrada)
    : TfrmModelo(sender), qrNotaEntrada(conexao(), this), DSNotaEntrada(qrNotaEntrada), id_usuario_nota(id_usuario_nota_)
{
    setWindowTitle(QStringLiteral("Nota Fiscal de Entrada"));
    // The null::text columns reserve places in the record for text that does not live in
    // nota_entrada. fornecedorAlterado and cfopAlterado fill them after each load, so the bound
    // read-only editors can show them like ordinary columns.
    qrNotaEntrada.setSql(
        QStringLiteral("select n.*, null::text as nome_fornecedor, null::text as cnpj_fornecedor, "
                       "null::text as endereco_fornecedor, null::text as cfop_descricao, ")
        + QLatin1String(colunasTransportador)
        + QStringLiteral(" from nota_entrada n where n.id_nota_entrada = :id_nota_entrada and n.id_empresa = :id_empresa"));
    qrNotaEntrada.setTabela(QStringLiteral("nota_entrada"), {QStringLiteral("id_nota_entrada")});
    // These hooks and the state connection are in place before open() and append() further down,
    // so that a new invoice gets its defaults and the buttons follow the first change of state.
    qrNotaEntrada.onNewRecord = [this] { qrNotaEntradaNewRecord(); };
    qrNotaEntrada.beforePost = [this] { qrNotaEntradaBeforePost(); };
    connect(&qrNotaEntrada, &RegistroTabela::stateChanged, this, [this] { estado(); });

    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *cab = new QGridLayout;
    raiz->addLayout(cab);
    // Position of the next label and control pair. A row takes four pairs, each using two grid
    // columns: the fourth pair goes to columns 6 and 7, then col returns to 0 and the fifth lands
    // on row 1, columns 0 and 1.
    int lin = 0, col = 0;
    auto poe = [&](const QString &rotulo, QWidget *w) {
        cab->addWidget(new QLabel(rotulo, pnPrincipal), lin, col * 2);
        cab->addWidget(w, lin, col * 2 + 1);
        if (++col == 4) {
            col = 0;
            ++lin;
        }
    };
    // Creates an editor bound to a column. With alteracao set, finishing the edit also runs
    // campoAlterado; the other editors are only written to the record by the next grava(). The
    // call goes through guarded because campoAlterado can throw Abort.
    auto edit = [&](const char *nome, const QString &rotulo, const QString &coluna, bool somenteLeitura = false,
                    bool alteracao = false) {
        auto *e = new QLineEdit(pnPrincipal);
        e->setObjectName(QString::fromLatin1(nome));
        DSNotaEntrada.vincula(e, coluna);
        e->setReadOnly(somenteLeitura);
        if (alteracao)
            connect(e, &QLineEdit::editingFinished, this, [this, coluna] { guarded([&] { campoAlterado(coluna); }); });
        poe(rotulo, e);
        return e;
    };
    edNumero = edit("edNumero", QStringLiteral("Número"), QStringLiteral("numero"), false, true);
    edDataEmissao = novaDataEdit(pnPrincipal);
    edDataEmissao->setObjectName(QStringLiteral("edDataEmissao"));
    DSNotaEntrada.vincula(edDataEmissao, QStringLiteral("data_emissao"));
    poe(QStringLiteral("Emissão"), edDataEmissao);
    edDataEntrada = novaDataEdit(pnPrincipal);
    edDataEntrada->setObjectName(QStringLiteral("edDataEntrada"));
    DSNotaEntrada.vincula(edDataEntrada, QStringLiteral("data_entrada"));
    poe(QStringLiteral("Entrada"), edDataEntrada);
    edCfop = edit("edCfop", QStringLiteral("CFOP"), QStringLiteral("cfop"), false, true);
    btBuscaCFOP = new QPushButton(QStringLiteral("..."), pnPrincipal);
    btBuscaCFOP->setObjectName(QStringLiteral("btBuscaCFOP"));
    // The empty label lets the search button take a whole pair of its own, right after the code it
    // searches for.
    poe(QString(), btBuscaCFOP);
    edCfopDescricao = edit("edCfopDescricao", QStringLiteral("Descrição"), QStringLiteral("cfop_descricao"), true);
    edChaveAutorizacao = edit("edChaveAutorizacao", QStringLiteral("Chave de Acesso"), QStringLiteral("chave_autorizacao"), true);
    edCodFornecedor = edit("edCodFornecedor", QStringLiteral("Fornecedor"), QStringLiteral("id_fornecedor"), false, true);
    btBuscaFornecedor = new QPushButton(QStringLiteral("..."), pnPrincipal);
    btBuscaFornecedor->setObjectName(QStringLiteral("btBuscaFornecedor"));
    poe(QString(), btBuscaFornecedor);
    edNomeFornecedor = edit("edNomeFornecedor", QStringLiteral("Razão Social"), QStringLiteral("nome_fornecedor"), true);
    edCnpjFornecedor = edit("edCnpjFornecedor", QStringLiteral("CNPJ"), QStringLiteral("cnpj_fornecedor"), true);
    edEnderecoFornecedor = edit("edEnderecoFornecedor", QStringLiteral("Endereço"), QStringLiteral("endereco_fornecedor"), true);
    edValorProdutos = edit("edValorProdutos", QStringLiteral("Produtos"), QStringLiteral("valor_produtos"), true);
    edValorDesconto = edit("edValorDesconto", QStringLiteral("Desconto"), QStringLiteral("valor_desconto"), true);
    edValorDespesas = edit("edValorDespesas", QStringLiteral("Despesas"), QStringLiteral("valor_despesas"), true);
    edValorFrete = edit("edValorFrete", QStringLiteral("Frete"), QStringLiteral("valor_frete"), false, true);
    edValorSeguro = edit("edValorSeguro", QStringLiteral("Seguro"), QStringLiteral("valor_seguro"), false, true);
    edValorTotal = edit("edValorTotal", QStringLiteral("Total"), QStringLiteral("valor_total"), true);
    edNumeroFatura = edit("edNumeroFatura", QStringLiteral("Fatura"), QStringLiteral("numero_fatura"));
    // The stored value is the item data, not the position or the text: 0 for cash and 1 for
    // instalments. The default of a new invoice is 0.
    cbTipoPagamento = new QComboBox(pnPrincipal);
    cbTipoPagamento->addItem(QStringLiteral("A Vista"), 0);
    cbTipoPagamento->addItem(QStringLiteral("A prazo"), 1);
    DSNotaEntrada.vincula(cbTipoPagamento, QStringLiteral("tipo_pagamento"), {}, true);
    poe(QStringLiteral("Pagamento"), cbTipoPagamento);

    PageControlNFE = new QTabWidget(pnPrincipal);
    raiz->addWidget(PageControlNFE);
    // Builds one tab with a grid and its three buttons. The pointers are taken by reference
    // because the members themselves are assigned here; the conecta calls and reabreGrades below
    // use them and so must come later.
    auto aba = [&](const QString &titulo, QTableView *&g, ResultModel *&m, const char *nome, QPushButton *&ad,
                   QPushButton *&rm, QPushButton *&ed) {
        auto *w = new QWidget(PageControlNFE);
        auto *l = new QGridLayout(w);
        g = grade(w, nome, m);
        l->addWidget(g, 0, 0, 1, 3);
        ad = new QPushButton(QStringLiteral("Adicionar"), w);
        rm = new QPushButton(QStringLiteral("Remover"), w);
        ed = new QPushButton(QStringLiteral("Alterar"), w);
        l->addWidget(ad, 1, 0);
        l->addWidget(rm, 1, 1);
        l->addWidget(ed, 1, 2);
        PageControlNFE->addTab(w, titulo);
    };
    aba(QStringLiteral("Itens"), grItens, qrItens, "grItens", btAdicionarItem, btRemoverItem, btEditarItem);
    aba(QStringLiteral("Doc. Referenciados"), grDocs, qrDocs, "grDocs", btAdicionarDoc, btRemoverDoc, btEditarDoc);
    aba(QStringLiteral("Faturamento"), grDuplicatas, qrDuplicatas, "grDuplicatas", btAdicionarDuplicata,
        btRemoverDuplicata, btEditarDuplicata);
    meObservacoes = new QPlainTextEdit(PageControlNFE);
    DSNotaEntrada.vincula(meObservacoes, QStringLiteral("info_complementar"));
    PageControlNFE->addTab(meObservacoes, QStringLiteral("Informações Complementares"));
    transp = montaAbaTransportador(PageControlNFE, DSNotaEntrada, QStringLiteral("transp_modalidade"));
    edCodTransportador = transp.edCodTransportador;
    cbModalidade = transp.cbModalidade;
    btBuscaTransportador = transp.btBuscaTransportador;
    // This editor is created by montaAbaTransportador, not by the local edit helper, so its change
    // handler has to be connected separately.
    connect(edCodTransportador, &QLineEdit::editingFinished, this,
            [this] { guarded([&] { campoAlterado(QStringLiteral("id_transportador")); }); });
    PageControlNFE->setCurrentIndex(0);

    // Columns declared as required, with the name given to each. The invoice id and the entry date
    // are not listed, since qrNotaEntradaBeforePost supplies them on insertion.
    const std::pair<const char *, const char *> obrig[] = {
        {"id_empresa", "ID Empresa"}, {"id_fornecedor", "ID Fornecedor"}, {"id_usuario", "ID Usuário"},
        {"id_situacao", "Status"},    {"numero", "Número"},               {"data_emissao", "Data Emissão"},
        {"cfop", "CFOP"},             {"tipo_pagamento", "tipo_pagamento"}, {"transp_modalidade", "transp_modalidade"}};
    for (const auto &o : obrig)
        qrNotaEntrada.defineCampo(QString::fromLatin1(o.first), QString::fromUtf8(o.second), true);

    btSalvar = novoBotao("btSalvar", QStringLiteral("Salvar"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btSalvar, this, &TfrmDetalheNotaFiscalEntrada::btSalvarClick);
    conecta(btCancelar, this, &TfrmDetalheNotaFiscalEntrada::btCancelarClick);
    conecta(btAdicionarItem, this, &TfrmDetalheNotaFiscalEntrada::btAdicionarItemClick);
    conecta(btEditarItem, this, &TfrmDetalheNotaFiscalEntrada::btEditarItemClick);
    conecta(btRemoverItem, this, &TfrmDetalheNotaFiscalEntrada::btRemoverItemClick);
    conecta(btAdicionarDoc, this, &TfrmDetalheNotaFiscalEntrada::btAdicionarDocClick);
    conecta(btEditarDoc, this, &TfrmDetalheNotaFiscalEntrada::btEditarDocClick);
    conecta(btEditarDuplicata, this, &TfrmDetalheNotaFiscalEntrada::btEditarDuplicataClick);
    conecta(btBuscaCFOP, this, &TfrmDetalheNotaFiscalEntrada::acBuscaCFOP);
    conecta(btBuscaTransportador, this, &TfrmDetalheNotaFiscalEntrada::acBuscaTransportador);
    conecta(btRemoverDoc, this, &TfrmDetalheNotaFiscalEntrada::btRemoverDocClick);
    conecta(btAdicionarDuplicata, this, &TfrmDetalheNotaFiscalEntrada::btAdicionarDuplicataClick);
    conecta(btRemoverDuplicata, this, &TfrmDetalheNotaFiscalEntrada::btRemoverDuplicataClick);
    conecta(btBuscaFornecedor, this, &TfrmDetalheNotaFiscalEntrada::acBuscaFornecedor);
    teclas()->enterComoTab = false;

    // Both parameters of the select must be bound before open(). For a new invoice the id stays
    // bound to 0 until salvaNota binds the real one.
    qrNotaEntrada.bind(QStringLiteral("id_nota_entrada"), id_nota_entrada);
    qrNotaEntrada.bind(QStringLiteral("id_empresa"), RecProj().iEmp);
    qrNotaEntrada.open();
    if (id_nota_entrada == 0) {
        qrNotaEntrada.append();
    } else if (!qrNotaEntrada.isEmpty()) {
        // An invoice in status 1 is not put into edit, so estado() leaves its editors and action
        // buttons disabled and the form serves for viewing only. Other statuses open ready to
        // change.
        if (qrNotaEntrada.asInt(QStringLiteral("id_situacao")) != 1)
            qrNotaEntrada.edit();
        // The descriptive columns come back null from the select, so they are looked up even for
        // an invoice that is only viewed. An Abort in one lookup skips those after it.
        guarded([this] {
            fornecedorAlterado();
            cfopAlterado();
            dadosTransportador(qrNotaEntrada, DSNotaEntrada);
        });
        // Loads the controls once more, now with the texts the lookups put into the record.
        DSNotaEntrada.carrega();
    }
    reabreGrades();
    // Sets the buttons explicitly at the end, so that they match the record even if opening it
    // signalled no change of state.
    estado();
}

// Defaults of a new invoice. The id is left out, as it is drawn only when the invoice is saved,
// and so is the entry date, which then defaults to the day of the save. Status 0 keeps the invoice
// editable when reopened, unlike status 1.
void TfrmDetalheNotaFiscalEntrada::qrNotaEntradaNewRecord()
{
    qrNotaEntrada.setValue(QStringLiteral("id_empresa"), RecProj().iEmp);
    qrNotaEntrada.setValue(QStringLiteral("id_usuario"), id_usuario_nota);
    qrNotaEntrada.setValue(QStringLiteral("id_situacao"), 0);
    qrNotaEntrada.setValue(QStringLiteral("serie"), 1);
    qrNotaEntrada.setValue(QStringLiteral("tipo_pagamento"), 0);
    qrNotaEntrada.setValue(QStringLiteral("transp_modalidade"), 1);
    qrNotaEntrada.setValue(QStringLiteral("data_emissao"), QDate::currentDate());
    // Starts the header amounts at zero, so that sums and comparisons such as the one in
    // btAdicionarDuplicataClick have a number to work with.
    zeraValores(qrNotaEntrada, valoresCabecalho);
}

// Runs inside post(). Completes a new invoice first and checks the required columns last, so the
// check sees the record as it is about to be written.
void TfrmDetalheNotaFiscalEntrada::qrNotaEntradaBeforePost()
{
    if (qrNotaEntrada.state() == EstadoRegistro::Inserindo) {
        // The id is taken from the sequence before the insert, so the form knows it at once and
        // can bind it and hand it to the child dialogs. PostgreSQL does not give a drawn number
        // back, so a save refused after this point leaves a gap in the ids.
        qrNotaEntrada.setValue(QStringLiteral("id_nota_entrada"),
                               conexao().exec(QStringLiteral("select nextval('nota_entrada_id_nota_entrada_seq')"))
                                   .field(0, 0)
                                   .asInt());
        // A typed entry date is kept; only an empty one becomes today's date. Later saves do not
        // come through here, so they leave the column as the user set it.
        if (qrNotaEntrada.value(QStringLiteral("data_entrada")).isNull())
            qrNotaEntrada.setValue(QStringLiteral("data_entrada"), QDate::currentDate());
    }
    verificaObrigatoriosNota(qrNotaEntrada, DSNotaEntrada);
}

// Ties the editors and action buttons to the edit state. btCancelar is left out on purpose of the
// list, because it must still close a form opened for viewing.
void TfrmDetalheNotaFiscalEntrada::estado()
{
    const bool ed = qrNotaEntrada.editando();
    for (QPushButton *b : {btSalvar, btAdicionarItem, btRemoverItem, btEditarItem, btAdicionarDoc, btRemoverDoc,
                           btEditarDoc, btAdicionarDuplicata, btRemoverDuplicata, btEditarDuplicata, btBuscaFornecedor,
                           btBuscaCFOP, btBuscaTransportador})
        b->setEnabled(ed);
    DSNotaEntrada.habilita(ed);
}

// Runs the three grid queries again for the current id. The grids show stored rows rather than the
// record under edit, so this has to follow a change to a child table.
void TfrmDetalheNotaFiscalEntrada::reabreGrades()
{
    Connection &c = conexao();
    const int id = idNota();
    // Type 'C' items show the ingredient id as their code, while the others show the product code
    // mat_004. The left joins keep an item in the list even when its product or ingredient has no
    // matching row; its code or description is then empty.
    qrItens->setResult(c.exec(
        QStringLiteral("select i.item, case when i.tipo_item = 'C' then i.id_composicao::text else m.mat_004 end as codigo, "
                       "coalesce(m.mat_003, co.descricao) as descricao, "
                       "case when i.tipo_item = 'C' then 'M. Prima' else 'Produto' end as tipo, i.quantidade, "
                       "i.valor_unitario, i.valor_total from nota_entrada_item i "
                       "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
                       "left join composicao co on co.id_composicao = i.id_composicao and co.id_empresa = i.id_empresa "
                       "where i.id_nota_entrada = :id and i.id_empresa = :emp order by i.item"),
        chaveNota(id)));
    qrDocs->setResult(c.exec(QStringLiteral("select item, tipo_doc, chave_nfe from nota_entrada_doc_referenciado "
                                            "where id_nota_entrada = :id and id_empresa = :emp order by item"),
                             chaveNota(id)));
    qrDuplicatas->setResult(c.exec(QStringLiteral("select item, numero_duplicata, valor, data_vencimento from "
                                                  "nota_entrada_duplicata where id_nota_entrada = :id and id_empresa = :emp "
                                                  "order by item"),
                                   chaveNota(id)));
}

// Refreshes the supplier's name, CNPJ and address from the code in the record. It is used both
// after an edit and after a load, so it also has to work on a record that is not being edited.
void TfrmDetalheNotaFiscalEntrada::fornecedorAlterado()
{
    const QVariant id = qrNotaEntrada.value(QStringLiteral("id_fornecedor"));
    // The old texts are cleared before the test for an empty code; otherwise, removing the code
    // would leave the previous supplier's name on screen.
    for (const char *c : {"nome_fornecedor", "cnpj_fornecedor", "endereco_fornecedor"})
        qrNotaEntrada.setValue(QString::fromLatin1(c), QVariant());
    if (!id.isValid() || id.toString().isEmpty())
        return;
    // nullif turns empty parts into null and concat_ws skips nulls, so no double spaces appear:
    // street 'Rua A', number '' and city 'Santos' give 'Rua A Santos'. The result is cut at 100
    // characters.
    const Result r = conexao().exec(
        QStringLiteral("select razao_social, cnpj, left(concat_ws(' ', nullif(endereco_logradouro,''), "
                       "nullif(endereco_numero,''), nullif(endereco_cidade,'')), 100) from fornecedor "
                       "where id_fornecedor = :id and id_empresa = :emp"),
        Params{{QStringLiteral("id"), id.toInt()}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        // The code itself is an invoice column and is cleared only while editing; on a record
        // opened for viewing it stays as stored. The controls are reloaded before the message, so
        // the user sees the cleared fields behind it.
        if (qrNotaEntrada.editando())
            qrNotaEntrada.setValue(QStringLiteral("id_fornecedor"), QVariant());
        DSNotaEntrada.carrega();
        informacao(QStringLiteral("Cliente não encontrado!"));
        throw Abort();
    }
    qrNotaEntrada.setValue(QStringLiteral("nome_fornecedor"), r.field(0, 0).value());
    qrNotaEntrada.setValue(QStringLiteral("cnpj_fornecedor"), r.field(0, 1).value());
    qrNotaEntrada.setValue(QStringLiteral("endereco_fornecedor"), r.field(0, 2).value());
}

// Same contract as fornecedorAlterado, for the CFOP: an empty code clears the description and an
// unknown one also clears the code while editing, then warns and throws Abort. The cfop table is
// read without a company filter.
void TfrmDetalheNotaFiscalEntrada::cfopAlterado()
{
    const QString cfop = qrNotaEntrada.asString(QStringLiteral("cfop"));
    if (cfop.isEmpty()) {
        qrNotaEntrada.setValue(QStringLiteral("cfop_descricao"), QVariant());
        return;
    }
    const Result r = conexao().exec(QStringLiteral("select cfop_descricao from cfop where cfop_codigo = :c"),
                                    Params{{QStringLiteral("c"), cfop}});
    if (r.isEmpty()) {
        qrNotaEntrada.setValue(QStringLiteral("cfop_descricao"), QVariant());
        if (qrNotaEntrada.editando())
            qrNotaEntrada.setValue(QStringLiteral("cfop"), QVariant());
        DSNotaEntrada.carrega();
        aviso(QStringLiteral("CFOP não encontrada(o)!"));
        throw Abort();
    }
    qrNotaEntrada.setValue(QStringLiteral("cfop_descricao"), r.field(0, 0).value());
}

// Warns when the supplier already has an invoice with this number in the same year, but does not
// refuse it: the number stays and the save can go on. Nothing is checked until both supplier and
// number are filled in.
void TfrmDetalheNotaFiscalEntrada::qrNotaEntradanumeroChange()
{
    const QVariant forn = qrNotaEntrada.value(QStringLiteral("id_fornecedor"));
    const QVariant num = qrNotaEntrada.value(QStringLiteral("numero"));
    if (forn.isNull() || !forn.isValid() || num.isNull() || !num.isValid() || num.toString().isEmpty())
        return;
    const QDate emissao = qrNotaEntrada.value(QStringLiteral("data_emissao")).toDate();
    // The comparison is per year of issue: number 500 issued in 2023 does not clash with number
    // 500 issued in 2024. Without a valid issue date the current year is used. The id condition
    // keeps a saved invoice from matching itself.
    const Result r = conexao().exec(
        QStringLiteral("select 1 from nota_entrada where id_fornecedor = :f and numero = :n and id_nota_entrada <> :id "
                       "and extract(year from data_emissao) = :ano limit 1"),
        Params{{QStringLiteral("f"), forn.toInt()}, {QStringLiteral("n"), num.toInt()}, {QStringLiteral("id"), idNota()},
               {QStringLiteral("ano"), emissao.isValid() ? emissao.year() : QDate::currentDate().year()}});
    if (r.isEmpty())
        return;
    aviso(QStringLiteral("Já existe uma nota com esse número para este fornecedor!"));
    if (edNumero->isEnabled() && edNumero->isVisible())
        edNumero->setFocus();
}

// Central handler for an edited column: keeps the old value, writes the controls to the record,
// and only if the value really changed runs what depends on that column. The controls are then
// reloaded to show derived values.
void TfrmDetalheNotaFiscalEntrada::campoAlterado(const QString &coluna)
{
    if (!qrNotaEntrada.editando())
        return;
    const QVariant antes = qrNotaEntrada.value(coluna);
    // Checked before grava(), while the typed text is still only in the editor and the previous
    // code is still at hand to pass along.
    if (coluna == QLatin1String("id_fornecedor") || coluna == QLatin1String("id_transportador"))
        verificaCodigoNumerico(qobject_cast<QLineEdit *>(DSNotaEntrada.controleDe(coluna)), antes);
    DSNotaEntrada.grava();
    // Finishing an edit does not imply a new value. Stopping here avoids repeating lookups and
    // warnings when the user only passes through the field.
    if (qrNotaEntrada.value(coluna) == antes)
        return;
    if (coluna == QLatin1String("id_transportador")) {
        dadosTransportador(qrNotaEntrada, DSNotaEntrada);
    } else if (coluna == QLatin1String("id_fornecedor")) {
        // The duplicate check depends on supplier and number alike, so it runs here as well as for
        // the number. The controls are loaded first, so the new supplier's name is already visible
        // if the warning appears.
        fornecedorAlterado();
        DSNotaEntrada.carrega();
        qrNotaEntradanumeroChange();
    } else if (coluna == QLatin1String("numero")) {
        qrNotaEntradanumeroChange();
    } else if (coluna == QLatin1String("cfop")) {
        cfopAlterado();
    } else if (coluna == QLatin1String("valor_frete") || coluna == QLatin1String("valor_seguro")) {
        AtualizaTotalNota();
    }
    DSNotaEntrada.carrega();
}

// Recalculates the header amounts from the stored invoice. Does nothing outside edit or while
// there is no id, so on an unsaved invoice a typed freight stays in the record without a new
// total.
void TfrmDetalheNotaFiscalEntrada::AtualizaTotalNota()
{
    if (!qrNotaEntrada.editando() || idNota() == 0)
        return;
    // Typed values must reach the record before the calculation, and the closing carrega() would
    // otherwise overwrite them with the old ones.
    DSNotaEntrada.grava();
    atualizaTotaisCabecalho(qrNotaEntrada, TipoNota::Entrada, idNota());
    DSNotaEntrada.carrega();
}

// Posts the header and reloads everything from the database. It leaves the record out of edit, so
// callers that keep the form open must call edit() afterwards.
void TfrmDetalheNotaFiscalEntrada::salvaNota()
{
    DSNotaEntrada.grava();
    qrNotaEntrada.post();
    // A new invoice was opened with the id bound to 0; without this the refresh would search for
    // invoice 0 and lose the row just inserted.
    qrNotaEntrada.bind(QStringLiteral("id_nota_entrada"), idNota());
    qrNotaEntrada.refresh();
    // The refresh brings the null::text columns back empty, so names and descriptions are looked
    // up again before the controls are loaded.
    guarded([this] {
        fornecedorAlterado();
        cfopAlterado();
        dadosTransportador(qrNotaEntrada, DSNotaEntrada);
    });
    reabreGrades();
    DSNotaEntrada.carrega();
}

// Makes sure the invoice exists in the database before a child row refers to it. Only a new
// invoice asks for confirmation, and a refusal throws Abort so that the child dialog does not
// open; one already stored is saved without asking.
void TfrmDetalheNotaFiscalEntrada::salvaAntesDeFilho()
{
    if (!qrNotaEntrada.editando())
        return;
    if (qrNotaEntrada.state() == EstadoRegistro::Inserindo && !confirmaSalvarNota(this))
        throw Abort();
    salvaNota();
    // Back to edit, since the buttons would be disabled and AtualizaTotalNota would return at once
    // otherwise.
    qrNotaEntrada.edit();
}

// Closes the form only after salvaNota returns; an exception on the way skips accept() and the
// form stays open with what was typed.
void TfrmDetalheNotaFiscalEntrada::btSalvarClick()
{
    if (!qrNotaEntrada.editando())
        return;
    salvaNota();
    accept();
}

// Discards only what changed since the last post. A header already written by salvaAntesDeFilho
// and the child rows saved by their own dialogs stay in the database.
void TfrmDetalheNotaFiscalEntrada::btCancelarClick()
{
    if (qrNotaEntrada.editando())
        qrNotaEntrada.cancel();
    reject();
}

// The id is read after salvaAntesDeFilho, when it exists even for a new invoice. The totals are
// recalculated and posted whatever the dialog returned, and salvaNota also reloads the grids, so
// no separate reabreGrades is needed.
void TfrmDetalheNotaFiscalEntrada::btAdicionarItemClick()
{
    salvaAntesDeFilho();
    {
        TfrmDetalheNotaEntradaItem f(this, idNota(), 0);
        dialogs().exec(&f);
    }
    AtualizaTotalNota();
    salvaNota();
    qrNotaEntrada.edit();
}

void TfrmDetalheNotaFiscalEntrada::btEditarItemClick()
{
    // An item number of 0 means that no row is selected; stored items are opened by a number other
    // than 0, because 0 asks the item form for a new one.
    const int item = itemSelecionado(grItens, qrItens);
    if (item == 0)
        return;
    {
        TfrmDetalheNotaEntradaItem f(this, idNota(), item);
        dialogs().exec(&f);
    }
    // The edit() between the two calls is needed: salvaNota leaves the record out of edit, where
    // AtualizaTotalNota does nothing. The new totals stay in the record under edit until the next
    // save.
    if (qrNotaEntrada.editando()) {
        salvaNota();
        qrNotaEntrada.edit();
        AtualizaTotalNota();
    }
    reabreGrades();
}

// Shared by the three remove buttons, which differ in grid, model and table. The grids are
// reloaded only when removeLinhaNota reports that it removed a row.
void TfrmDetalheNotaFiscalEntrada::removeLinha(QTableView *g, ResultModel *m, const QString &tabela)
{
    if (removeLinhaNota(TipoNota::Entrada, g, m, tabela, idNota()))
        reabreGrades();
}

// Items make up the invoice amounts, so the totals are recalculated here, unlike after removing a
// document or an instalment.
void TfrmDetalheNotaFiscalEntrada::btRemoverItemClick()
{
    removeLinha(grItens, qrItens, QStringLiteral("nota_entrada_item"));
    AtualizaTotalNota();
}

// Referenced documents hold a type and a key but no amount, so reloading the grids is enough
// afterwards.
void TfrmDetalheNotaFiscalEntrada::btAdicionarDocClick()
{
    salvaAntesDeFilho();
    TfrmDetalheNotaEntradaDocReferenciado f(this, idNota(), 0);
    dialogs().exec(&f);
    reabreGrades();
}

// The header is not saved first here, because a listed row already belongs to a stored invoice.
void TfrmDetalheNotaFiscalEntrada::btEditarDocClick()
{
    if (alteraLinhaNota<TfrmDetalheNotaEntradaDocReferenciado>(this, grDocs, qrDocs, idNota()))
        reabreGrades();
}

void TfrmDetalheNotaFiscalEntrada::btEditarDuplicataClick()
{
    if (alteraLinhaNota<TfrmDetalheNotaEntradaDuplicata>(this, grDuplicatas, qrDuplicatas, idNota()))
        reabreGrades();
}

void TfrmDetalheNotaFiscalEntrada::btRemoverDocClick()
{
    removeLinha(grDocs, qrDocs, QStringLiteral("nota_entrada_doc_referenciado"));
}

// Saves first, so that the stored instalments can be summed for an existing id and compared with
// the current total.
void TfrmDetalheNotaFiscalEntrada::btAdicionarDuplicataClick()
{
    salvaAntesDeFilho();
    // With a total of 100.00, instalments of 60.00 and 40.00 already reach it and a third is
    // refused, while 60.00 alone still lets the dialog open. A total of zero is refused too, since
    // 0 >= 0: the items have to come first.
    if (somaDuplicatas(conexao(), TipoNota::Entrada, idNota(), RecProj().iEmp)
        >= moeda(qrNotaEntrada.value(QStringLiteral("valor_total")))) {
        informacao(QStringLiteral("O valor das duplicatas já atingiu o valor total da nota!"));
        throw Abort();
    }
    TfrmDetalheNotaEntradaDuplicata f(this, idNota(), 0);
    dialogs().exec(&f);
    reabreGrades();
}

void TfrmDetalheNotaFiscalEntrada::btRemoverDuplicataClick()
{
    removeLinha(grDuplicatas, qrDuplicatas, QStringLiteral("nota_entrada_duplicata"));
}

// Applies the result of a search; no value means nothing was chosen and the field stays as it is.
// Qt does not emit editingFinished for setText, so campoAlterado has to be called here to run the
// lookup.
void TfrmDetalheNotaFiscalEntrada::escolhe(const std::optional<QVariant> &v, QLineEdit *edit, const QString &coluna)
{
    if (!v)
        return;
    edit->setText(v->toString());
    campoAlterado(coluna);
}

// The three searches test the edit state themselves before opening, so an invoice being viewed
// cannot be changed through them.
void TfrmDetalheNotaFiscalEntrada::acBuscaCFOP()
{
    if (qrNotaEntrada.editando())
        escolhe(buscaCfop(this), edCfop, QStringLiteral("cfop"));
}

void TfrmDetalheNotaFiscalEntrada::acBuscaTransportador()
{
    if (qrNotaEntrada.editando())
        escolhe(buscaTransportador(this), edCodTransportador, QStringLiteral("id_transportador"));
}

void TfrmDetalheNotaFiscalEntrada::acBuscaFornecedor()
{
    if (qrNotaEntrada.editando())
        escolhe(buscaFornecedor(this), edCodFornecedor, QStringLiteral("id_fornecedor"));
}

// ---- item ----

TfrmDetalheNotaEntradaItem::TfrmDetalheNotaEntradaItem(QWidget *sender, int id_nota, int id_tabela)
    : TfrmModeloCadastroSimples(sender, QStringLiteral("item"), QStringLiteral("id_situacao"), id_tabela, false, false,
                                false, QStringLiteral("id_nota_entrada"), id_nota),
      m_idNota(id_nota)
{
    setWindowTitle(QStringLiteral("Nota Fiscal de Entrada - Item"));
    // The description shown is the first one available: the text stored with the item, then the
    // product's name, then the ingredient's. codigo_material comes from the joined product; the
    // item itself refers to it through id_material.
    DefineCadastro(QStringLiteral(
                       "select i.*, coalesce(nullif(i.descricao_fornecedor,''), m.mat_003, co.descricao) as descricao, "
                       "m.mat_004 as codigo_material from nota_entrada_item i "
                       "left join materiais m on m.mat_001 = i.id_material and m.emp_001 = i.id_empresa "
                       "left join composicao co on co.id_composicao = i.id_composicao and co.id_empresa = i.id_empresa "
                       "where i.item = :item and i.id_nota_entrada = :id_nota_entrada and i.id_empresa = :id_empresa"),
                   QStringLiteral("nota_entrada_item"), QStringLiteral("id_empresa"));
    auto *grid = new QGridLayout(pnPrincipal);
    // Row 0 is kept for the item type buttons, so the editors start at row 1, three pairs to a
    // row.
    int lin = 1, col = 0;
    // Unlike in the header form, every editor that is not read-only reports its change, since most
    // of these values enter the calculation of the item.
    auto edit = [&](const char *nome, const QString &rotulo, const QString &coluna, bool obrigatorio = false,
                    bool somenteLeitura = false) {
        auto *e = new QLineEdit(pnPrincipal);
        e->setObjectName(QString::fromLatin1(nome));
        Vincula(e, coluna, {}, obrigatorio);
        e->setReadOnly(somenteLeitura);
        if (!somenteLeitura)
            connect(e, &QLineEdit::editingFinished, this, [this, coluna] { guarded([&] { campoAlterado(coluna); }); });
        grid->addWidget(new QLabel(rotulo, pnPrincipal), lin, col * 2);
        grid->addWidget(e, lin, col * 2 + 1);
        if (++col == 3) {
            col = 0;
            ++lin;
        }
        return e;
    };
    rbProduto = new QRadioButton(QStringLiteral("Produto"), pnPrincipal);
    rbProduto->setObjectName(QStringLiteral("rbProduto"));
    rbComposicao = new QRadioButton(QStringLiteral("Matéria prima (Composição / Ingrediente)"), pnPrincipal);
    rbComposicao->setObjectName(QStringLiteral("rbComposicao"));
    grid->addWidget(new QLabel(QStringLiteral("Tipo de Item"), pnPrincipal), 0, 0);
    grid->addWidget(rbProduto, 0, 1);
    grid->addWidget(rbComposicao, 0, 2, 1, 2);
    // clicked is emitted for the user's action but not for setChecked, so choosing the initial
    // button at the end of this constructor does not run rgTipoItemClick.
    connect(rbProduto, &QRadioButton::clicked, this, [this] { guarded([&] { rgTipoItemClick(); }); });
    connect(rbComposicao, &QRadioButton::clicked, this, [this] { guarded([&] { rgTipoItemClick(); }); });
    edCodigoMaterial = edit("edCodigoMaterial", QStringLiteral("Código"), QStringLiteral("codigo_material"));
    edIdComposicao = edit("edIdComposicao", QStringLiteral("Ingrediente"), QStringLiteral("id_composicao"));
    edDescricao = edit("edDescricao", QStringLiteral("Descrição"), QStringLiteral("descricao"), true);
    edUnidade = edit("edUnidade", QStringLiteral("Unidade"), QStringLiteral("unidade"), true);
    edNcm = edit("edNcm", QStringLiteral("NCM"), QStringLiteral("ncm"));
    edCfop = edit("edCfop", QStringLiteral("CFOP"), QStringLiteral("cfop"));
    edCst = edit("edCst", QStringLiteral("CST"), QStringLiteral("cst"));
    edCsosn = edit("edCsosn", QStringLiteral("CSOSN"), QStringLiteral("csosn"));
    edQuantidade = edit("edQuantidade", QStringLiteral("Quantidade"), QStringLiteral("quantidade"));
    edValorUnitario = edit("edValorUnitario", QStringLiteral("Valor Unitário"), QStringLiteral("valor_unitario"));
    edDesconto = edit("edDesconto", QStringLiteral("Desconto"), QStringLiteral("valor_desconto"));
    edDespesas = edit("edDespesas", QStringLiteral("Despesas"), QStringLiteral("valor_despesas"));
    edTotal = edit("edTotal", QStringLiteral("Total"), QStringLiteral("valor_total"), false, true);
    edPesoBruto = edit("edPesoBruto", QStringLiteral("Peso Bruto"), QStringLiteral("peso_unitario_bruto"));
    edPesoLiquido = edit("edPesoLiquido", QStringLiteral("Peso Líquido"), QStringLiteral("peso_unitario_liquido"));
    edIcmsAliq = edit("edIcmsAliq", QStringLiteral("ICMS %"), QStringLiteral("icms_aliq"));
    edIcmsReducao = edit("edIcmsReducao", QStringLiteral("Redução Base %"), QStringLiteral("icms_aliq_reducao"));
    edBaseIcms = edit("edBaseIcms", QStringLiteral("Base ICMS"), QStringLiteral("valor_base_icms"));
    edValorIcms = edit("edValorIcms", QStringLiteral("Valor ICMS"), QStringLiteral("valor_icms"));
    edPisAliq = edit("edPisAliq", QStringLiteral("PIS %"), QStringLiteral("pis_aliq"));
    edCofinsAliq = edit("edCofinsAliq", QStringLiteral("COFINS %"), QStringLiteral("cofins_aliq"));
    edBasePisCofins = edit("edBasePisCofins", QStringLiteral("Base PIS/COFINS"), QStringLiteral("valor_base_pis_cofins"));
    edValorPis = edit("edValorPis", QStringLiteral("Valor PIS"), QStringLiteral("valor_pis"));
    edValorCofins = edit("edValorCofins", QStringLiteral("Valor COFINS"), QStringLiteral("valor_cofins"));
    // The type has no bound editor; the radio buttons set it through rgTipoItemClick.
    qrCadastro.defineCampo(QStringLiteral("tipo_item"), {}, true);
    btCadastrarProduto = new QPushButton(QStringLiteral("Cadastrar Produto"), pnPrincipal);
    btCadastrarProduto->setObjectName(QStringLiteral("btCadastrarProduto"));
    // The 24 editors fill rows 1 to 8 and leave lin at 9, so the buttons go to row 10, below the
    // last editors.
    grid->addWidget(btCadastrarProduto, lin + 1, 0, 1, 2);
    conecta(btCadastrarProduto, this, &TfrmDetalheNotaEntradaItem::btCadastrarProdutoClick);
    btBuscaMaterial = new QPushButton(QStringLiteral("Produto..."), pnPrincipal);
    btBuscaMaterial->setObjectName(QStringLiteral("btBuscaMaterial"));
    btBuscaComposicao = new QPushButton(QStringLiteral("Ingrediente..."), pnPrincipal);
    btBuscaComposicao->setObjectName(QStringLiteral("btBuscaComposicao"));
    grid->addWidget(btBuscaMaterial, lin + 1, 2);
    grid->addWidget(btBuscaComposicao, lin + 1, 3);
    conecta(btBuscaMaterial, this, &TfrmDetalheNotaEntradaItem::acBuscaMaterial);
    conecta(btBuscaComposicao, this, &TfrmDetalheNotaEntradaItem::acBuscaComposicao);

    // Takes the company's tax regime for the calculation and the invoice's CFOP as a proposal for
    // the item. This reads the stored invoice, so the header must have been saved before the
    // dialog opens. A company without a regime code counts as 0.
    const Result r = conexao().exec(QStringLiteral("select coalesce(e.crt_codigo,0), n.cfop from nota_entrada n "
                                                   "join empresas e on e.emp_001 = n.id_empresa "
                                                   "where n.id_nota_entrada = :id and n.id_empresa = :emp"),
                                    Params{{QStringLiteral("id"), id_nota}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (!r.isEmpty()) {
        regime_empresa = r.field(0, 0).asInt();
        cfop_nota = r.field(0, 1).asString();
    }
    AbreCadastro();
    // An existing item goes straight into edit, and its controls are reloaded afterwards.
    if (id_tabela != 0) {
        qrCadastro.edit();
        dsCadastro.carrega();
    }
    const bool composicao = qrCadastro.asString(QStringLiteral("tipo_item")) == QLatin1String("C");
    rbComposicao->setChecked(composicao);
    rbProduto->setChecked(!composicao);
    // From here on the flag tells whether the code editor shows an ingredient id instead of a
    // product code. It must agree with the radio buttons, because campoAlterado and the two
    // searches rely on it.
    m_mostrandoComposicao = composicao;
    if (composicao)
        edCodigoMaterial->setText(qrCadastro.asString(QStringLiteral("id_composicao")));
    // Only the code that belongs to the item type can be typed, and neither one when the record is
    // not in edit.
    edCodigoMaterial->setEnabled(!composicao && qrCadastro.editando());
    edIdComposicao->setEnabled(composicao && qrCadastro.editando());
}

// Defaults of a new item: a product, with the next item number of this invoice and quantity 1, so
// that the total follows the unit price as soon as it is typed.
void TfrmDetalheNotaEntradaItem::qrCadastroNewRecord()
{
    qrCadastro.setValue(QStringLiteral("id_nota_entrada"), m_idNota);
    qrCadastro.setValue(QStringLiteral("item"),
                        proximoItem(conexao(), TipoNota::Entrada, QStringLiteral("nota_entrada_item"), m_idNota,
                                    RecProj().iEmp));
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
    qrCadastro.setValue(QStringLiteral("tipo_item"), QStringLiteral("M"));
    qrCadastro.setValue(QStringLiteral("quantidade"), QVariant::fromValue(Currency::fromInt(1)));
    // The numeric columns start at zero rather than null, including those without an editor in
    // this form, such as the IPI and substitution amounts.
    for (const char *c : {"valor_unitario", "valor_desconto", "valor_despesas", "valor_total", "valor_frete",
                          "valor_seguro", "peso_unitario_bruto", "peso_unitario_liquido", "icms_aliq",
                          "icms_aliq_reducao", "valor_base_icms", "valor_icms", "icms_aliq_sub", "valor_base_icms_sub",
                          "valor_icms_sub", "valor_icms_isento", "valor_icms_nao_trib", "ipi_aliq", "valor_base_ipi",
                          "valor_ipi", "pis_aliq", "cofins_aliq", "valor_base_pis_cofins", "valor_pis", "valor_cofins",
                          "mvast"})
        qrCadastro.setValue(QString::fromLatin1(c), QVariant::fromValue(Currency()));
    qrCadastro.setValue(QStringLiteral("tipo_ipi"), 0);
}

// Copies the record into an ItemNota, lets CalculaItemEntrada work on it and writes back the
// bases, the taxes and the total. It runs after each edit and again before saving.
void TfrmDetalheNotaEntradaItem::qrCadastroCalcFields()
{
    if (flag_calculando || !qrCadastro.editando())
        return;
    // The results are written into the same record that feeds the calculation; while the flag is
    // up, a call coming back from those writes returns at once.
    flag_calculando = true;
    ItemNota it;
    auto m = [this](const char *c) { return moeda(qrCadastro.value(QString::fromLatin1(c))); };
    it.quantidade = quantidade(qrCadastro.value(QStringLiteral("quantidade")));
    it.valor_unitario = m("valor_unitario");
    it.valor_desconto = m("valor_desconto");
    it.valor_despesas = m("valor_despesas");
    it.cst = qrCadastro.asInt(QStringLiteral("cst"));
    it.csosn = qrCadastro.asInt(QStringLiteral("csosn"));
    it.icms_aliq = m("icms_aliq");
    it.icms_aliq_reducao = m("icms_aliq_reducao");
    it.pis_aliq = m("pis_aliq");
    it.cofins_aliq = m("cofins_aliq");
    // The bases are inputs as well as results: when flag_calcula_bases is false, the ones the user
    // typed have to reach the calculation.
    it.valor_base_icms = m("valor_base_icms");
    it.valor_base_pis_cofins = m("valor_base_pis_cofins");
    CalculaItemEntrada(it, regime_empresa, flag_calcula_bases);
    auto set = [this](const char *c, Currency v) { qrCadastro.setValue(QString::fromLatin1(c), QVariant::fromValue(v)); };
    set("valor_base_icms", it.valor_base_icms);
    set("valor_base_pis_cofins", it.valor_base_pis_cofins);
    set("valor_icms", it.valor_icms);
    set("valor_pis", it.valor_pis);
    set("valor_cofins", it.valor_cofins);
    set("valor_total", it.valor_total);
    flag_calculando = false;
}

// Item counterpart of the header's handler: writes the controls, reacts to the column that
// changed, recalculates and shows the result. A failed lookup throws Abort before the
// recalculation.
void TfrmDetalheNotaEntradaItem::campoAlterado(const QString &coluna)
{
    if (!qrCadastro.editando())
        return;
    const QVariant antes = qrCadastro.value(coluna);
    if (ehChaveNumerica(coluna))
        verificaCodigoNumerico(qobject_cast<QLineEdit *>(dsCadastro.controleDe(coluna)), antes);
    dsCadastro.grava();
    // flag_calcula_bases keeps its last setting between edits. Typing an ICMS base of 80.00 turns
    // it off, and changing the quantity afterwards does not turn it on again; a new unit price,
    // product or ingredient does. While an ingredient is shown, a change in the code editor falls
    // through to codigoAlterado, which ignores that column.
    if (qrCadastro.value(coluna) != antes) {
        if (coluna == QLatin1String("codigo_material") && !m_mostrandoComposicao)
            materialAlterado();
        else if (coluna == QLatin1String("id_composicao"))
            composicaoAlterado();
        else if (coluna == QLatin1String("valor_unitario"))
            flag_calcula_bases = true;
        else if (coluna == QLatin1String("valor_base_icms") || coluna == QLatin1String("valor_base_icms_sub")
                 || coluna == QLatin1String("valor_base_ipi") || coluna == QLatin1String("valor_base_pis_cofins"))
            flag_calcula_bases = false;
        else
            codigoAlterado(coluna);
    }
    qrCadastroCalcFields();
    dsCadastro.carrega();
    // carrega() has just put the product code back into the code editor, so the ingredient id is
    // shown again on top of it.
    if (m_mostrandoComposicao)
        edCodigoMaterial->setText(qrCadastro.asString(QStringLiteral("id_composicao")));
}

void TfrmDetalheNotaEntradaItem::codigoAlterado(const QString &coluna)
{
    // Codes missing from their table are cleared without a message.
    static const std::array<std::array<const char *, 4>, 3> tabelas{{{"cfop", "cfop", "cfop_codigo", "cfop_descricao"},
                                                                     {"cst", "cst_icms", "icm_codigo", "icm_descricao"},
                                                                     {"csosn", "csosn_icms", "cso_codigo", "cso_descricao"}}};
    // Each row holds the item column, its table, and that table's code and description columns. A
    // column that is in none of the rows, such as the quantity, passes through untouched, which
    // lets campoAlterado call this for whatever it does not handle itself.
    for (const auto &t : tabelas) {
        const QString valor = qrCadastro.asString(coluna);
        if (coluna == QLatin1String(t[0]) && !valor.isEmpty() && !descricaoCodigo(t[1], t[2], t[3], valor))
            qrCadastro.setValue(coluna, QVariant());
    }
}

// Finds the product by its code within the company and copies its data into the item. The item
// keeps the internal id mat_001, which is what qrCadastroBeforePost later demands. The inner join
// means that a product without a matching unit counts as not found.
void TfrmDetalheNotaEntradaItem::materialAlterado()
{
    const QString codigo = qrCadastro.asString(QStringLiteral("codigo_material"));
    if (codigo.isEmpty())
        return;
    const Result r = conexao().exec(
        QStringLiteral("select m.mat_001, m.mat_003, m.sit_001, u.uni_003, m.ncm, m.cst_consumidor, m.cest, m.cso_codigo, "
                       "m.pis_codigo_saida, m.cof_codigo_saida, coalesce(m.icms,0), coalesce(m.ipi,0), "
                       "coalesce(m.pis,0), coalesce(m.cofins,0), m.mat_008 from materiais m "
                       "join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                       "where m.mat_004 = :c and m.emp_001 = :emp"),
        Params{{QStringLiteral("c"), codigo}, {QStringLiteral("emp"), RecProj().iEmp}});
    // Throws after the message, so nothing below runs after a refusal; the reads of row 0 depend
    // on that when the result is empty.
    auto limpa = [this](const QString &msg) {
        qrCadastro.setValue(QStringLiteral("codigo_material"), QVariant());
        dsCadastro.carrega();
        informacao(msg);
        throw Abort();
    };
    if (r.isEmpty())
        limpa(QStringLiteral("Produto não encontrado!"));
    if (r.field(0, 2).asInt() == 3)
        limpa(QStringLiteral("Não é possível adicionar este item pois o produto encontra-se inativo!"));
    // The indexes follow the order of the select list: a column inserted in the middle shifts all
    // those after it.
    auto v = [&](int c) { return r.field(0, c).value(); };
    qrCadastro.setValue(QStringLiteral("id_material"), v(0));
    qrCadastro.setValue(QStringLiteral("descricao"), v(1));
    qrCadastro.setValue(QStringLiteral("unidade"), v(3));
    qrCadastro.setValue(QStringLiteral("ncm"), v(4));
    qrCadastro.setValue(QStringLiteral("cst"), v(5));
    qrCadastro.setValue(QStringLiteral("cest"), v(6));
    qrCadastro.setValue(QStringLiteral("csosn"), v(7));
    qrCadastro.setValue(QStringLiteral("cst_pis"), v(8));
    qrCadastro.setValue(QStringLiteral("cst_cofins"), v(9));
    // The four rates pass through coalesce in the select, so a product without a rate gives 0
    // instead of null.
    qrCadastro.setValue(QStringLiteral("icms_aliq"), QVariant::fromValue(r.field(0, 10).asCurrency()));
    qrCadastro.setValue(QStringLiteral("ipi_aliq"), QVariant::fromValue(r.field(0, 11).asCurrency()));
    qrCadastro.setValue(QStringLiteral("pis_aliq"), QVariant::fromValue(r.field(0, 12).asCurrency()));
    qrCadastro.setValue(QStringLiteral("cofins_aliq"), QVariant::fromValue(r.field(0, 13).asCurrency()));
    qrCadastro.setValue(QStringLiteral("valor_unitario"), QVariant::fromValue(r.field(0, 14).asCurrency()));
    // A new product brings a new price, so bases typed for the previous one no longer apply and
    // are calculated again.
    flag_calcula_bases = true;
    // The invoice's CFOP is only a proposal: one already present on the item is kept.
    if (qrCadastro.asString(QStringLiteral("cfop")).isEmpty() && !cfop_nota.isEmpty())
        qrCadastro.setValue(QStringLiteral("cfop"), cfop_nota);
}

// Ingredient counterpart of materialAlterado. It fills only description, unit and price, since no
// tax data is read from composicao. The left join accepts an ingredient without a unit, whose unit
// then has to be typed.
void TfrmDetalheNotaEntradaItem::composicaoAlterado()
{
    const QVariant id = qrCadastro.value(QStringLiteral("id_composicao"));
    if (!id.isValid() || id.toString().isEmpty())
        return;
    const Result r = conexao().exec(
        QStringLiteral("select c.descricao, u.uni_003, c.valor_custo, (select s.quantidade from setor_estoque_composicao s "
                       " where s.id_composicao = c.id_composicao and s.id_setor = c.id_setor and s.id_empresa = c.id_empresa) "
                       "from composicao c left join unidades u on u.uni_001 = c.id_unidade and u.emp_001 = c.id_empresa "
                       "where c.id_composicao = :id and c.id_empresa = :emp"),
        Params{{QStringLiteral("id"), id.toInt()}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        qrCadastro.setValue(QStringLiteral("id_composicao"), QVariant());
        dsCadastro.carrega();
        informacao(QStringLiteral("Item não encontrado!"));
        throw Abort();
    }
    qrCadastro.setValue(QStringLiteral("descricao"), r.field(0, 0).value());
    qrCadastro.setValue(QStringLiteral("unidade"), r.field(0, 1).value());
    // The cost is rounded to two decimals, with ties going to the even digit: 2.345 becomes 2.34
    // and 2.355 becomes 2.36.
    qrCadastro.setValue(QStringLiteral("valor_unitario"), QVariant::fromValue(r.field(0, 2).asCurrency().round2(RoundMode::HalfEven)));
    flag_calcula_bases = true;
    if (qrCadastro.asString(QStringLiteral("cfop")).isEmpty() && !cfop_nota.isEmpty())
        qrCadastro.setValue(QStringLiteral("cfop"), cfop_nota);
}

// Switches the item between product and ingredient. The id of the type left behind is not cleared
// here; qrCadastroBeforePost does that when the item is saved.
void TfrmDetalheNotaEntradaItem::rgTipoItemClick()
{
    if (!qrCadastro.editando())
        return;
    // Keeps what is still only in the editors, which the carrega() below would otherwise
    // overwrite.
    dsCadastro.grava();
    const bool composicao = rbComposicao->isChecked();
    qrCadastro.setValue(QStringLiteral("tipo_item"), composicao ? QStringLiteral("C") : QStringLiteral("M"));
    // The ingredient's id shown in the code editor never reaches the product lookup.
    m_mostrandoComposicao = composicao;
    edCodigoMaterial->setEnabled(!composicao);
    edIdComposicao->setEnabled(composicao);
    dsCadastro.carrega();
    if (composicao)
        edCodigoMaterial->setText(qrCadastro.asString(QStringLiteral("id_composicao")));
}

// Offers products only while the item is of that type, so the chosen code goes to the product
// lookup. The value returned is put in the code editor as mat_004, the same column
// materialAlterado searches by.
void TfrmDetalheNotaEntradaItem::acBuscaMaterial()
{
    if (!qrCadastro.editando() || m_mostrandoComposicao)
        return;
    const auto v = busca(this,
                         QStringLiteral("select m.mat_004, m.mat_003, c.cat_002, u.uni_002, m.mat_008 from materiais m "
                                        "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
                                        "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001"),
                         {0, 1, 2, 3, 4},
                         {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"),
                          QStringLiteral("Unidade"), QStringLiteral("Preço")},
                         1, QStringLiteral(" m.sit_001 = 4 and m.emp_001 = ") + QString::number(RecProj().iEmp), 800, 500, true);
    if (!v)
        return;
    edCodigoMaterial->setText(v->toString());
    campoAlterado(QStringLiteral("codigo_material"));
}

// Mirror of acBuscaMaterial for ingredients, with the opposite test of the flag. The id goes to
// its own editor, and campoAlterado then copies it to the code editor.
void TfrmDetalheNotaEntradaItem::acBuscaComposicao()
{
    if (!qrCadastro.editando() || !m_mostrandoComposicao)
        return;
    const auto v = busca(this,
                         QStringLiteral("select c.id_composicao, c.descricao, c.valor_custo, u.uni_002 from composicao c "
                                        "left join unidades u on u.uni_001 = c.id_unidade and u.emp_001 = c.id_empresa"),
                         {0, 1, 2, 3},
                         {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Valor"),
                          QStringLiteral("Unidade")},
                         1, QStringLiteral(" c.id_situacao = 4 and c.id_empresa = ") + QString::number(RecProj().iEmp),
                         800, 500);
    if (!v)
        return;
    edIdComposicao->setText(v->toString());
    campoAlterado(QStringLiteral("id_composicao"));
}

// Opens the product registration and, if a product came out of it, puts its code into the item as
// though it had been typed.
void TfrmDetalheNotaEntradaItem::btCadastrarProdutoClick()
{
    if (!qrCadastro.editando())
        return;
    ArgumentosTela a;
    a.owner = this;
    a.numero = 0;
    std::unique_ptr<QDialog> tela(criaTela(QStringLiteral("TfrmDetalheProduto"), a));
    if (!tela)
        return;
    dialogs().exec(tela.get());
    // The dialog is still alive after exec, so the product is read from its record. An empty
    // record or one without mat_001 means that no product was saved, and the item stays unchanged.
    auto *produto = qobject_cast<registers::TfrmDetalheProduto *>(tela.get());
    if (!produto || produto->qrProduto.isEmpty() || produto->qrProduto.value(QStringLiteral("mat_001")).isNull())
        return;
    const QString codigo = produto->qrProduto.asString(QStringLiteral("mat_004"));
    if (codigo.isEmpty())
        return;
    edCodigoMaterial->setText(codigo);
    campoAlterado(QStringLiteral("codigo_material"));
    edQuantidade->setFocus();
}

// Last checks before the item is written. The base class checks come first; each refusal throws
// Abort, which stops the post.
void TfrmDetalheNotaEntradaItem::qrCadastroBeforePost()
{
    TfrmModeloCadastroSimples::qrCadastroBeforePost();
    // Moves the focus to the field at fault, unless it is disabled, then shows the message and
    // throws, so the checks after a refusal do not run.
    auto recusa = [](QWidget *w, const QString &msg) {
        if (w->isEnabled())
            w->setFocus();
        informacao(msg);
        throw Abort();
    };
    // Equal weights pass: 1.000 net with 1.000 gross is accepted, and 1.001 net is refused.
    if (quantidade(qrCadastro.value(QStringLiteral("peso_unitario_liquido")))
        > quantidade(qrCadastro.value(QStringLiteral("peso_unitario_bruto"))))
        recusa(edPesoLiquido, QStringLiteral("O peso líquido informado deve ser menor que o peso bruto!"));
    if (moeda(qrCadastro.value(QStringLiteral("valor_desconto"))) > Currency()
        && moeda(qrCadastro.value(QStringLiteral("valor_despesas"))) > Currency())
        recusa(edDesconto, QStringLiteral("Não é possível informar desconto e acréscimo simultaneamente no item!"));
    // Leaves a saved item with either an ingredient or a product, not both, by clearing the
    // reference of the other type. This also removes what remained from before the user switched
    // the type.
    if (qrCadastro.asString(QStringLiteral("tipo_item")) == QLatin1String("C")) {
        if (qrCadastro.asString(QStringLiteral("id_composicao")).isEmpty())
            recusa(edIdComposicao, QStringLiteral("Não foi informado a matéria prima!"));
        qrCadastro.setValue(QStringLiteral("id_material"), QVariant());
        qrCadastro.setValue(QStringLiteral("codigo_material"), QVariant());
    } else {
        // Tests the id rather than the typed code, because the id is what a successful product
        // lookup sets and what the item stores.
        if (qrCadastro.asString(QStringLiteral("id_material")).isEmpty())
            recusa(edCodigoMaterial, QStringLiteral("Não foi informado o material!"));
        qrCadastro.setValue(QStringLiteral("id_composicao"), QVariant());
    }
    // Stores the description as shown or edited; the select of this form prefers this column, so
    // the same text comes back when the item is reopened.
    qrCadastro.setValue(QStringLiteral("descricao_fornecedor"), qrCadastro.value(QStringLiteral("descricao")));
}

// Writes the editors and recalculates before saving, so the stored amounts match the last typed
// values even if an editor has not reported its change yet.
void TfrmDetalheNotaEntradaItem::btSalvarClick()
{
    if (qrCadastro.editando()) {
        dsCadastro.grava();
        // For an ingredient the code editor shows the ingredient's id, and grava() may have
        // carried it into codigo_material, where it would pass for a product code.
        if (m_mostrandoComposicao)
            qrCadastro.setValue(QStringLiteral("codigo_material"), QVariant());
        qrCadastroCalcFields();
    }
    TfrmModeloCadastroSimples::btSalvarClick();
    accept();
}

// Lets the base class deal with the record before the dialog closes as rejected. The caller does
// not look at this result when it refreshes its totals.
void TfrmDetalheNotaEntradaItem::btCancelarClick()
{
    TfrmModeloCadastroSimples::btCancelarClick();
    reject();
}

} // namespace invoices
