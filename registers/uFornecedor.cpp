/*
 * Edits, lists and prints a company's suppliers and gives the supplier lookup a button that opens
 * the edit form. The edit form builds its text boxes from a table of columns, binds each to the
 * record in qrCadastro and keeps them in a map by column. Leaving a tax id, postal code or city
 * code box runs a check or lookup in the database, but only while the record is being edited. The
 * search buttons write the chosen code into its box and call the same handlers. Before a save the
 * tax ids are reduced to bare characters.
 */
#include "registers/uFornecedor.h"

#include "core/Funcao_DB.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "platform/reports/Output.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

namespace registers {

using namespace core;

namespace {

// Dots, blanks, slashes and dashes removed (how tax ids are compared and stored).
QString semPontuacao(const QString &t)
{
    // Static, so the pattern is compiled once. The dash stands last in the class and is therefore
    // a literal one. Letters and digits pass through: "12.ABC.345/01DE-35" becomes
    // "12ABC34501DE35".
    static const QRegularExpression re(QStringLiteral("[.\\s/-]"));
    return QString(t).remove(re);
}

// coluna serves as column name, as key in m_campos and as the end of the widget's object name;
// rotulo is read as UTF-8 because of its accents. tamanho counts punctuation too: 18 holds the 14
// characters of a CNPJ plus 4 separators, 14 the 11 digits of a CPF plus 3.
struct CampoTexto {
    const char *coluna, *rotulo;
    int tamanho;
    bool obrigatorio;
};

// The edit form's text fields in screen order.
const CampoTexto kCampos[] = {
    {"nome_fantasia", "Fornecedor", 100, true},
    {"razao_social", "Razão social", 100, true},
    {"cnpj", "CNPJ", 18, false},
    {"cpf", "CPF", 14, false},
    {"inscricao_estadual", "Inscrição Estadual", 20, false},
    {"inscricao_municipal", "Inscrição municipal", 20, false},
    {"endereco_cep", "CEP", 9, false},
    {"endereco_logradouro", "Endereço", 100, false},
    {"endereco_numero", "Número", 20, false},
    {"endereco_complemento", "Complemento", 100, false},
    {"endereco_bairro", "Bairro", 100, false},
    {"id_cidade", "Código da cidade", 10, false},
    {"endereco_cidade", "Cidade", 100, false},
    {"endereco_uf", "UF", 2, false},
    {"codigo_municipio", "Código do município", 10, false},
    {"codigo_ibge", "Código IBGE", 10, false},
    {"cnae", "CNAE", 20, false},
    {"telefone1", "Telefone 1", 20, false},
    {"telefone2", "Telefone 2", 20, false},
    {"celular1", "Celular 1", 20, false},
    {"celular2", "Celular 2", 20, false},
    {"nome_contato1", "Nome contato 1", 100, false},
    {"nome_contato2", "Nome contato 2", 100, false},
    {"email", "Email", 100, false},
    {"site", "Site", 100, false},
    {"banco", "Banco", 50, false},
    {"agencia", "Agência", 20, false},
    {"conta", "Conta", 20, false},
};

} // namespace

// The order of the steps matters: the table is defined first, the loop then fills m_campos, after
// that campo() can hand out the named boxes, and the signals are connected last, to handlers that
// use those boxes.
TfrmDetalheFornecedor::TfrmDetalheFornecedor(QWidget *owner, int id_fornecedor)
    : TfrmCadastroRegras(owner, QStringLiteral("id_fornecedor"), QStringLiteral("id_situacao"), id_fornecedor, true, true,
                         true)
{
    setWindowTitle(QStringLiteral("Cadastro de Fornecedor"));
    // The company is part of the condition, as in the duplicate check and the printed list, so a
    // code belonging to another company is not opened here.
    DefineCadastro(QStringLiteral("select * from fornecedor where id_fornecedor = :id_fornecedor and id_empresa = :id_empresa"),
                   QStringLiteral("fornecedor"), QStringLiteral("id_empresa"));
    auto *grade = new QGridLayout(pnPrincipal);
    auto *form = new QFormLayout;
    auto *form2 = new QFormLayout;
    grade->addLayout(form, 0, 0);
    grade->addLayout(form2, 0, 1);
    edCodigo = new QLineEdit(pnPrincipal);
    edCodigo->setReadOnly(true);
    form->addRow(QStringLiteral("Código"), edCodigo);
    cbTipoPessoa = new QComboBox(pnPrincipal);
    cbTipoPessoa->addItem(QStringLiteral("Jurídica"), QStringLiteral("J"));
    cbTipoPessoa->addItem(QStringLiteral("Física"), QStringLiteral("F"));
    form->addRow(QStringLiteral("Tipo"), cbTipoPessoa);
    QList<QLabel *> obrigatorios;
    // Counts the boxes to split them over two columns: the first 14, nome_fantasia to endereco_uf,
    // go left and the rest, from codigo_municipio on, go right. A field inserted early in kCampos
    // pushes the UF to the right column.
    int n = 0;
    for (const CampoTexto &c : kCampos) {
        auto *e = new QLineEdit(pnPrincipal);
        e->setObjectName(QStringLiteral("ed_") + QString::fromLatin1(c.coluna));
        e->setMaxLength(c.tamanho);
        auto *l = new QLabel(QString::fromUtf8(c.rotulo), pnPrincipal);
        (n++ < 14 ? form : form2)->addRow(l, e);
        if (c.obrigatorio)
            obrigatorios << l;
        m_campos.insert(QString::fromLatin1(c.coluna), e);
        Vincula(e, QString::fromLatin1(c.coluna), QString::fromUtf8(c.rotulo), c.obrigatorio);
    }
    for (QLabel *l : obrigatorios)
        Campo_Obrigatorio({l});
    auto *edObservacoes = new QPlainTextEdit(pnPrincipal);
    form2->addRow(QStringLiteral("Observações"), edObservacoes);
    edDataCadastro = new QLineEdit(pnPrincipal);
    edDataCadastro->setReadOnly(true);
    form2->addRow(QStringLiteral("Data de cadastro"), edDataCadastro);
    btBuscaCep = new QPushButton(QStringLiteral("Buscar CEP"), pnPrincipal);
    btBuscaCidade = new QPushButton(QStringLiteral("Buscar cidade"), pnPrincipal);
    // Push buttons in a dialog are auto-default, so Enter in a text box could press one of them;
    // this turns that off.
    for (QPushButton *b : {btBuscaCep, btBuscaCidade})
        b->setAutoDefault(false);
    grade->addWidget(btBuscaCep, 1, 0);
    grade->addWidget(btBuscaCidade, 1, 1);
    // Needs the finished loop above, since the boxes come out of m_campos. A column renamed in
    // kCampos but not here yields a null pointer, which AplicaEstado or an exit handler would then
    // use.
    edNomeFantasia = campo(QStringLiteral("nome_fantasia"));
    edRazaoSocial = campo(QStringLiteral("razao_social"));
    edCNPJ = campo(QStringLiteral("cnpj"));
    edCPF = campo(QStringLiteral("cpf"));
    edCep = campo(QStringLiteral("endereco_cep"));
    edLogradouro = campo(QStringLiteral("endereco_logradouro"));
    edBairro = campo(QStringLiteral("endereco_bairro"));
    edIdCidade = campo(QStringLiteral("id_cidade"));
    edCidade = campo(QStringLiteral("endereco_cidade"));
    edUF = campo(QStringLiteral("endereco_uf"));
    Vincula(cbTipoPessoa, QStringLiteral("tipo_pessoa"), QStringLiteral("Tipo"), true);
    Vincula(edObservacoes, QStringLiteral("observacoes"));
    MostraDataHora(*this, edDataCadastro, QStringLiteral("data_cadastro"));
    qrCadastro.defineCampo(QStringLiteral("data_cadastro"), QStringLiteral("Data de cadastro"), true);
    Vincula(edCodigo, QStringLiteral("id_fornecedor"));
    edCodigo->setReadOnly(true);

    // A change of type swaps which tax id box is open, so the enabled states are worked out again
    // at once.
    connect(cbTipoPessoa, &QComboBox::currentIndexChanged, this, [this] { AplicaEstado(); });
    // editingFinished comes on Enter or when the box loses focus, not after setText. Code that
    // fills a box must therefore call the handler itself, as edCepExit and the two search buttons
    // do.
    connect(edCNPJ, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCNPJExit(); }); });
    connect(edCPF, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCPFExit(); }); });
    connect(edCep, &QLineEdit::editingFinished, this, [this] { guarded([this] { edCepExit(); }); });
    connect(edIdCidade, &QLineEdit::editingFinished, this, [this] { guarded([this] { edIdCidadeExit(); }); });
    conecta(btBuscaCep, this, &TfrmDetalheFornecedor::btBuscaCepClick);
    conecta(btBuscaCidade, this, &TfrmDetalheFornecedor::btBuscaCidadeClick);
    teclas()->enterComoTab = true;
    EscFechaSoNavegando(*this);
    AcompanhaEstado();
}

// A column that is not in kCampos gives nullptr, because value() returns a default for a missing
// key. The type, the notes, the code and the registration date have their own widgets and are not
// in the map.
QLineEdit *TfrmDetalheFornecedor::campo(const QString &coluna) const
{
    return m_campos.value(coluna);
}

void TfrmDetalheFornecedor::qrCadastroNewRecord()
{
    // The code shown is the one stored (the table has no default for it).
    qrCadastro.setValue(QStringLiteral("id_fornecedor"),
                        NovoId(QStringLiteral("fornecedor"), QStringLiteral("id_fornecedor"), RecProj().iEmp,
                               QStringLiteral("id_empresa")));
    qrCadastro.setValue(QStringLiteral("id_usuario_cadastro"), RecProj().iUsuario);
    // One of the two letters held as item data in cbTipoPessoa; AplicaEstado compares these to
    // choose the tax id box.
    qrCadastro.setValue(QStringLiteral("tipo_pessoa"), QStringLiteral("J"));
    qrCadastro.setValue(QStringLiteral("id_situacao"), 4);
    qrCadastro.setValue(QStringLiteral("data_cadastro"), agora());
}

// Works everything out afresh from the record's mode and the chosen type, so it can be called
// repeatedly. While editing, J opens the CNPJ box and closes the CPF box, and F does the reverse;
// otherwise both are closed. A closed box keeps its text.
void TfrmDetalheFornecedor::AplicaEstado()
{
    const bool editando = qrCadastro.editando();
    const QString tipo = cbTipoPessoa->currentData().toString();
    edCNPJ->setEnabled(editando && tipo == QStringLiteral("J"));
    edCPF->setEnabled(editando && tipo == QStringLiteral("F"));
    btBuscaCep->setEnabled(editando);
    btBuscaCidade->setEnabled(editando);
    // The date is set by qrCadastroNewRecord and not typed, so the box stays disabled even while
    // editing.
    edDataCadastro->setEnabled(false);
}

// Asks up to two questions, first about an invalid number, then about one already in use; a Yes to
// the first still leads to the duplicate check. The caller works out valido, because each document
// has its own rule. Its two callers have nothing left to do on false, as the box is already
// cleared.
bool TfrmDetalheFornecedor::ConfereDocumento(QLineEdit *campo, const QString &coluna, const QString &nome, bool valido)
{
    const QString valor = semPontuacao(campo->text());
    if (!valido
        && !pergunta(QStringLiteral("O %1 informado é inválido! Deseja continuar com o registro mesmo assim?").arg(nome),
                     QStringLiteral("Atenção"))) {
        campo->clear();
        return false;
    }
    // The query strips the stored column of the same characters as semPontuacao, so a row saved
    // with punctuation still matches a bare value. The record's own code is excluded, otherwise an
    // existing supplier would be reported as its own duplicate. coluna goes into the SQL text
    // itself and must stay a fixed column name, while the typed value travels as a parameter.
    const Result r = conexao().exec(
        QStringLiteral("select id_fornecedor, nome_fantasia from fornecedor where id_empresa = :emp "
                       "and regexp_replace(coalesce(%1, ''), '[.[:space:]/-]', '', 'g') = :valor "
                       "and id_fornecedor <> :id order by id_fornecedor limit 1")
            .arg(coluna),
        Params{{QStringLiteral("emp"), RecProj().iEmp},
               {QStringLiteral("valor"), valor},
               {QStringLiteral("id"), qrCadastro.asInt(QStringLiteral("id_fornecedor"))}});
    // One arg call inserts all three texts, so a supplier name that happens to contain %1 or %2 is
    // not expanded again. With several matches the supplier with the lowest code is named.
    if (!r.isEmpty()
        && !pergunta(QStringLiteral("O %1 informado já está cadastrado para o fornecedor: \r\n%2 - %3\r\n"
                                    "Deseja continuar com o registro mesmo assim?")
                         .arg(nome, r.field(0, 0).asString(), r.field(0, 1).asString()),
                     QStringLiteral("Atenção"))) {
        campo->clear();
        return false;
    }
    return true;
}

// A box that is empty or holds only punctuation passes without a question, as the CNPJ is
// optional. Capitals are made before the validity check, so an alphanumeric CNPJ typed in small
// letters is judged in the form in which it will be stored.
void TfrmDetalheFornecedor::edCNPJExit()
{
    if (!qrCadastro.editando() || semPontuacao(edCNPJ->text()).isEmpty())
        return;
    ConfereDocumento(edCNPJ, QStringLiteral("cnpj"), QStringLiteral("CNPJ"), Valida_CNPJ(semPontuacao(edCNPJ->text()).toUpper()));
}

// Follows the same path as the CNPJ, without capitals, since a CPF consists of digits.
void TfrmDetalheFornecedor::edCPFExit()
{
    if (!qrCadastro.editando() || semPontuacao(edCPF->text()).isEmpty())
        return;
    ConfereDocumento(edCPF, QStringLiteral("cpf"), QStringLiteral("CPF"), Valida_CPF(semPontuacao(edCPF->text())));
}

// Completes the address from the postal code. The query reduces cep_002 to its digits, so a row
// stored as "12345-678" is found by 12345678. A code that is not found leaves the form as it is,
// without a message.
void TfrmDetalheFornecedor::edCepExit()
{
    if (!qrCadastro.editando() || edCep->text().trimmed().isEmpty())
        return;
    // The left joins keep a postal code whose city or state is not linked; those fields then come
    // back null. When a code has several rows, the one with the lowest cep_001 counts.
    const Result r = conexao().exec(
        QStringLiteral("select c.cid_001, c.cep_004, ci.cid_002, c.cep_003, e.est_003 from ceps c "
                       "left join cidades ci on ci.cid_001 = c.cid_001 left join estados e on e.est_001 = ci.est_001 "
                       "where regexp_replace(c.cep_002, '[^0-9]', '', 'g') = :cep order by c.cep_001 limit 1"),
        Params{{QStringLiteral("cep"), ApenasNumeros(edCep->text())}});
    if (r.isEmpty())
        return;
    // Only what is still empty is filled.
    const auto preenche = [](QLineEdit *e, const QString &v) {
        if (e->text().trimmed().isEmpty())
            e->setText(v);
    };
    // The city code goes first: edIdCidadeExit overwrites city and UF from the city table, and the
    // fills below then touch those two only if they are still blank. If a city code was already
    // there, it stays and this step is skipped.
    if (edIdCidade->text().trimmed().isEmpty() && !r.field(0, 0).isNull()) {
        edIdCidade->setText(r.field(0, 0).asString());
        edIdCidadeExit();
    }
    preenche(edLogradouro, r.field(0, 1).asString());
    preenche(edCidade, r.field(0, 2).asString());
    preenche(edBairro, r.field(0, 3).asString());
    preenche(edUF, r.field(0, 4).asString());
}

// The code takes precedence over typed text: city name and UF are both overwritten. An unknown
// code is cleared, but name and UF stay as they were. Text that is not a number becomes 0 in toInt
// and is looked up as 0.
void TfrmDetalheFornecedor::edIdCidadeExit()
{
    if (!qrCadastro.editando() || edIdCidade->text().trimmed().isEmpty())
        return;
    const Result r = conexao().exec(QStringLiteral("select ci.cid_002, e.est_003 from cidades ci left join estados e "
                                                   "on e.est_001 = ci.est_001 where ci.cid_001 = :id"),
                                    Params{{QStringLiteral("id"), edIdCidade->text().trimmed().toInt()}});
    if (r.isEmpty()) {
        aviso(QStringLiteral("Cidade não encontrada(o)!"));
        edIdCidade->clear();
        return;
    }
    edCidade->setText(r.field(0, 0).asString());
    edUF->setText(r.field(0, 1).asString());
}

void TfrmDetalheFornecedor::btBuscaCepClick()
{
    if (!qrCadastro.editando())
        return;
    // The last two arguments are the starting filter column and the returned column, both counted
    // from 0 in the select. Here both are the postal code.
    TfrmBuscaRegistro b(this,
                        QStringLiteral("select c.cep_002, c.cep_004, c.cep_003, ci.cid_002, e.est_003, p.pai_002 from ceps c "
                                       "left join cidades ci on ci.cid_001 = c.cid_001 left join estados e on "
                                       "e.est_001 = ci.est_001 left join paises p on p.pai_001 = e.pai_001"),
                        {0, 1, 2, 3, 4, 5},
                        {QStringLiteral("CEP"), QStringLiteral("Endereço"), QStringLiteral("Bairro"),
                         QStringLiteral("Cidade"), QStringLiteral("Estado"), QStringLiteral("País")},
                        0, 0);
    dialogs().exec(&b);
    // Without a chosen row the form is left untouched.
    if (b.Tag != 1)
        return;
    edCep->setText(b.valor_retorno.toString());
    edCepExit();
}

void TfrmDetalheFornecedor::btBuscaCidadeClick()
{
    if (!qrCadastro.editando())
        return;
    // The returned column is 3, cid_001, which the grid does not show because only 0 to 2 are
    // visible. A column inserted into the select shifts these positions.
    TfrmBuscaRegistro b(this,
                        QStringLiteral("select ci.cid_002, e.est_003, p.pai_002, ci.cid_001 from cidades ci "
                                       "left join estados e on e.est_001 = ci.est_001 left join paises p on "
                                       "p.pai_001 = e.pai_001"),
                        {0, 1, 2}, {QStringLiteral("Cidade"), QStringLiteral("Estado"), QStringLiteral("País")}, 0, 3);
    b.semAcento = true;
    dialogs().exec(&b);
    if (b.Tag != 1)
        return;
    edIdCidade->setText(b.valor_retorno.toString());
    edIdCidadeExit();
}

// Works on the record's values, not on the boxes, and rewrites both columns whichever type is
// chosen.
void TfrmDetalheFornecedor::qrCadastroBeforePost()
{
    TfrmModeloCadastroSimples::qrCadastroBeforePost();
    // Tax ids are stored as typed without punctuation (letters of an alphanumeric CNPJ stay).
    for (const char *c : {"cnpj", "cpf"}) {
        const QString col = QString::fromLatin1(c);
        const QString v = semPontuacao(qrCadastro.asString(col)).toUpper();
        // An id with nothing left after the cleaning is stored as null, not as empty text.
        qrCadastro.setValue(col, v.isEmpty() ? QVariant() : QVariant(v));
    }
}

// ---- list and printed list ----

TfrmConsFornecedor::TfrmConsFornecedor(QWidget *owner, const ListaTabelaUnica &lista)
    : TfrmConsCadastro(owner, lista, QStringLiteral("Fornecedores"), QStringLiteral("id_fornecedor"),
                       [](QWidget *o, int id) { return std::make_unique<TfrmDetalheFornecedor>(o, id); })
{
    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    conecta(btImprimir, this, &TfrmConsFornecedor::btImprimirClick);
}

// rel is held until the function ends, because the report reads its rows from the table inside it.
void TfrmConsFornecedor::btImprimirClick()
{
    const auto rel = MontaRelatorioFornecedores(conexao(), RecProj().iEmp);
    reports::PreviewOptions o;
    o.title = QStringLiteral("RELATÓRIO DE FORNECEDORES");
    o.job.title = o.title;
    reports::showPreview(rel->relatorio.prepare(), o);
}

// Table and report share one heap object because the data section is given the address of
// rel->dados. Moving the unique_ptr does not change that address, but the report must not outlive
// the object.
std::unique_ptr<RelatorioFornecedores> MontaRelatorioFornecedores(Connection &c, int id_empresa)
{
    auto rel = std::make_unique<RelatorioFornecedores>();
    reports::MemTable &t = rel->dados;
    // These names are the ones the detail labels quote in brackets. The text lengths of 100 and 20
    // match the limits in kCampos.
    t.addField(QStringLiteral("id_fornecedor"), reports::FieldType::Integer);
    t.addField(QStringLiteral("nome_fantasia"), reports::FieldType::Text, 100);
    t.addField(QStringLiteral("telefone1"), reports::FieldType::Text, 20);
    t.addField(QStringLiteral("celular1"), reports::FieldType::Text, 20);
    // Rows are read by position, so the select list, the append call and the addField calls must
    // keep one order. id_situacao is not filtered: the company's suppliers are printed whatever
    // their situation.
    const Result r = c.exec(QStringLiteral("select id_fornecedor, nome_fantasia, telefone1, celular1 from fornecedor "
                                           "where id_empresa = :emp order by id_fornecedor"),
                            Params{{QStringLiteral("emp"), id_empresa}});
    for (int i = 0; i < r.rowCount(); ++i)
        t.append({r.field(i, 0).asInt(), r.field(i, 1).asString(), r.field(i, 2).asString(), r.field(i, 3).asString()});

    using namespace reports;
    Report &rep = rel->relatorio;
    rep.page = PageSetup::a4();
    rep.title = QStringLiteral("RELATÓRIO DE FORNECEDORES");
    FontSpec negrito;
    negrito.bold = true;
    // A copy, so size 12 stays with the title and the column headings keep the plain bold font.
    FontSpec titulo = negrito;
    titulo.size = 12;
    rep.titleBand().height = 30;
    Label &lt = rep.titleBand().add<Label>(QStringLiteral("lbTitulo"), {0, 0, 718, 24});
    lt.text = rep.title;
    lt.font = titulo;
    lt.textAlign = Qt::AlignHCenter | Qt::AlignVCenter;
    rep.columnHeader().height = 18;
    // Positions have to fit the title's width of 718: the last column ends at 605 + 110 = 715.
    // Gaps keep neighbours apart, for example Código ends at 70 and Nome starts at 80.
    const struct {
        const char *nome, *legenda, *campo;
        double x, w;
    } colunas[] = {{"Codigo", "Código", "id_fornecedor", 0, 70},
                   {"Nome", "Nome", "nome_fantasia", 80, 400},
                   {"Telefone", "Telefone", "telefone1", 490, 110},
                   {"Celular", "Celular", "celular1", 605, 110}};
    DataSection &d = rep.addData(QStringLiteral("fornecedores"), &t);
    d.detail.height = 16;
    // Heading and detail label are made in one pass with the same x and width, so they stay
    // aligned. For Nome, the label lbNome gets the text [nome_fantasia].
    for (const auto &col : colunas) {
        Label &h = rep.columnHeader().add<Label>(QStringLiteral("lbCab") + QString::fromLatin1(col.nome),
                                                 {col.x, 0, col.w, 16});
        h.text = QString::fromUtf8(col.legenda);
        h.font = negrito;
        d.detail.add<Label>(QStringLiteral("lb") + QString::fromLatin1(col.nome), {col.x, 0, col.w, 14}).text =
            QLatin1Char('[') + QString::fromLatin1(col.campo) + QLatin1Char(']');
    }
    rep.summary().height = 20;
    Label &q = rep.summary().add<Label>(QStringLiteral("lbQuantidade"), {0, 2, 300, 16});
    q.text = QStringLiteral("Quantidade: [COUNT]");
    q.font = negrito;
    rep.pageFooter().height = 18;
    // 518 + 200 = 718, so the right-aligned page number ends at the title's right edge.
    Label &p = rep.pageFooter().add<Label>(QStringLiteral("lbPagina"), {518, 0, 200, 16});
    p.text = QStringLiteral("[PAGE#] de [TOTALPAGES#]");
    p.textAlign = Qt::AlignRight;
    return rel;
}

// ---- lookup ----

TfrmBuscafornecedores::TfrmBuscafornecedores(QWidget *owner, const QString &sql_consulta,
                                             const QVector<int> &campos_visiveis_grid,
                                             const QStringList &descricao_campos, int indice_padrao_filtro,
                                             int indice_campo_retorno, const QString &filtro_where,
                                             int largura_janela, int altura_janela)
    : TfrmBuscaRegistro(owner, sql_consulta, campos_visiveis_grid, descricao_campos, indice_padrao_filtro,
                        indice_campo_retorno, filtro_where, largura_janela, altura_janela)
{
    setWindowTitle(QStringLiteral("Pesquisa fornecedor"));
    btCadastraFornecedor = new QPushButton(QStringLiteral("Cadastra Fornecedor"), this);
    btCadastraFornecedor->setObjectName(QStringLiteral("btCadastraFornecedor"));
    btCadastraFornecedor->setAutoDefault(false);
    // The button joins the confirm button's row only if that row has a layout; otherwise it
    // remains a plain child of the window.
    if (btConfirma && btConfirma->parentWidget() && btConfirma->parentWidget()->layout())
        btConfirma->parentWidget()->layout()->addWidget(btCadastraFornecedor);
    conecta(btCadastraFornecedor, this, &TfrmBuscafornecedores::btCadastraFornecedorClick);
}

void TfrmBuscafornecedores::btCadastraFornecedorClick()
{
    // The lookup stays as it was: the user searches again to see the new supplier.
    TfrmDetalheFornecedor frm(this, 0);
    // The form is a local object opened with 0 instead of an existing code, and it is destroyed as
    // soon as exec has returned.
    dialogs().exec(&frm);
}

} // namespace registers
