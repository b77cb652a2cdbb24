/*
 * Edits a customer on four tabs, lists the customers and prints them. The boxes are bound to the
 * columns of qrCadastro, and the methods ending in Change react to a box: they look up the code
 * typed, fill the related columns, and on a refused value empty the column and throw Abort. Saving
 * validates, numbers a new customer and posts the row together with the points clicked, then reads
 * everything again. The balance is not saved from here, as it changes through the account movement
 * dialog. Data from the CNPJ registry passes through the same reactions as typed data.
 */
#include "registers/uCliente.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/BuscaSql.h"
#include "core/Funcao_DB.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/QueryDataSource.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoes.h"
#include "core/uMemo.h"
#include "platform/CnpjRegistry.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "registers/FormRegistro.h"
#include "registers/ServicosCliente.h"
#include "registers/uBairro.h"
#include "registers/uCaptcha.h"
#include "registers/uDetalheClienteMovimentoConta.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace registers {

using namespace core;

namespace {

// Title of the messages with which btSalvarClick refuses a record.
const QString tituloValidacao = QStringLiteral("ATENÇÃO");

// Money or percentage; empty is stored empty.
CampoNumero *numero(QWidget *pai, const char *nome, const QString &campo, TipoNumero tipo = TipoNumero::Moeda)
{
    auto *e = new CampoNumero(pai, campo, tipo);
    e->setObjectName(QLatin1String(nome));
    e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    e->setAceitaVazio(true);
    return e;
}

// A length of 0 leaves Qt's own limit; it is used for codes and other boxes whose content is not
// limited by a text column.
QLineEdit *caixa(QWidget *pai, const char *nome, int tamanho)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    if (tamanho > 0)
        e->setMaxLength(tamanho);
    return e;
}

// modelo is a reference to the caller's pointer, which is set here. The model is a child of the
// table and is deleted with it, so the pointer is good for as long as the table lives.
QTableView *grade(QWidget *pai, const char *nome, ResultModel *&modelo)
{
    auto *g = new QTableView(pai);
    g->setObjectName(QLatin1String(nome));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    modelo = new ResultModel(g);
    g->setModel(modelo);
    return g;
}

// The caption is what the user sees and the code beside it is the item's data, which is what
// currentData and findData work with. The texts go through fromUtf8 because of the accents.
void comboValores(QComboBox *cb, std::initializer_list<std::pair<const char *, const char *>> itens)
{
    for (const auto &i : itens)
        cb->addItem(QString::fromUtf8(i.first), QString::fromUtf8(i.second));
}

// The CPF/CNPJ as compared for duplicates: without dots, blanks and dashes.
QString semPontuacaoDoc(QString s)
{
    // The duplicate query in cli_004Change strips the same three characters from the stored value;
    // the two must stay alike or equal numbers stop matching. The slash remains on both sides:
    // "11.222.333/0001-81" becomes "11222333/000181".
    return s.remove(QLatin1Char('.')).remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
}

QString semBrancos(QString s)
{
    return s.remove(QLatin1Char(' '));
}

// Invalid, null and blank text count as empty. The number 0 does not, since its text is "0".
bool vazio(const QVariant &v)
{
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

TfrmDetalheCliente::TfrmDetalheCliente(QWidget *owner, int id_cliente)
    : TfrmModeloCadastroSimples(owner, QStringLiteral("cli_001"), QStringLiteral("sit_001"), id_cliente, true, true, true)
{
    // The permission comes first, before the customer is read or a control is built.
    VerificaPermissaoAcesso(TemPermissao(conexao(), Permissao("b_acesso_clientes"), RecProj().iUsuario));
    setWindowTitle(QStringLiteral("CADASTRO DE CLIENTES"));
    // Left joins, because a customer that was never changed has no second user and would otherwise
    // not be found at all.
    DefineCadastro(QStringLiteral("select c.*, cast(fn_situacoes(c.sit_001) as varchar(100)) as situacao_desc, "
                                  "u1.usu_002 as usuario_cadastro, u2.usu_002 as usuario_alteracao "
                                  "from clientes c left join usuarios u1 on u1.usu_001 = c.usu_001_1 "
                                  "left join usuarios u2 on u2.usu_001 = c.usu_001_2 "
                                  "where c.emp_001 = :id_empresa and c.cli_001 = :cli_001"),
                   QStringLiteral("clientes"), QStringLiteral("emp_001"));
    // The balance is changed only by the account movements; the points are saved as the net of the clicks.
    qrCadastro.defineCampo(QStringLiteral("saldo_atual"), {}, false, false);
    qrCadastro.defineCampo(QStringLiteral("pontos_atuais"), {}, false, false);

    btNovoSintegra = novoBotao("btNovoSintegra", QStringLiteral("Novo Sintegra (F1)"));
    btNovo->setText(QStringLiteral("Novo (F2)"));
    btEditar->setText(QStringLiteral("Editar (F3)"));
    btExcluir->setText(QStringLiteral("Excluir (F4)"));
    btSalvar->setText(QStringLiteral("Salvar (F5)"));
    btCancelar->setText(QStringLiteral("Cancelar (F6)"));

    auto *raiz = new QVBoxLayout(pnPrincipal);
    pcPrincipal = new QTabWidget(pnPrincipal);
    pcPrincipal->setObjectName(QStringLiteral("pcPrincipal"));
    raiz->addWidget(pcPrincipal);

    // ---- DADOS CADASTRAIS ----
    auto *tsDados = new QWidget;
    pcPrincipal->addTab(tsDados, QStringLiteral("DADOS CADASTRAIS "));
    auto *g = new QGridLayout(tsDados);
    // linha walks down the grid in pairs: a row of captions, then the row with their boxes. A box
    // that spans several columns, as "1, 2" for one row and two columns, makes the next caption
    // skip the columns covered.
    int linha = 0;
    const auto rotulo = [&](const QString &t, int l, int c) { g->addWidget(new QLabel(t, tsDados), l, c); };
    edCodigo = caixa(tsDados, "edCodigo", 0);
    edCodigo->setReadOnly(true);
    edDataCadastro = novaDataEdit(tsDados); // the day of the registration: a date, never just "00:00:00"
    edDataCadastro->setObjectName(QStringLiteral("edDataCadastro"));
    edDataCadastro->setReadOnly(true);
    lbStatus = new QLabel(tsDados);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    rotulo(QStringLiteral("CÓDIGO"), linha, 0);
    rotulo(QStringLiteral("DATA CADASTRO"), linha, 1);
    rotulo(QStringLiteral("STATUS"), linha, 2);
    ++linha;
    g->addWidget(edCodigo, linha, 0);
    g->addWidget(edDataCadastro, linha, 1);
    g->addWidget(lbStatus, linha, 2);
    ++linha;
    auto *lbNome = new QLabel(QStringLiteral("NOME / RAZÃO SOCIAL"), tsDados);
    g->addWidget(lbNome, linha, 0, 1, 2);
    rotulo(QStringLiteral("TIPO PESSOA"), linha, 2);
    rotulo(QStringLiteral("SITUAÇÃO IE"), linha, 3);
    rotulo(QStringLiteral("SEXO"), linha, 4);
    ++linha;
    edNome = caixa(tsDados, "edNome", 80);
    cbTipoPessoa = new QComboBox(tsDados);
    cbTipoPessoa->setObjectName(QStringLiteral("cbTipoPessoa"));
    comboValores(cbTipoPessoa, {{"Física", "F"}, {"Jurídica", "J"}});
    cbSituacaoIE = new QComboBox(tsDados);
    cbSituacaoIE->setObjectName(QStringLiteral("cbSituacaoIE"));
    comboValores(cbSituacaoIE, {{"Isento", "I"}, {"Contribuinte", "C"}, {"Não contribuinte", "N"}});
    cbSexo = new QComboBox(tsDados);
    cbSexo->setObjectName(QStringLiteral("cbSexo"));
    comboValores(cbSexo, {{"Feminino", "F"}, {"Masculino", "M"}, {"Não se aplica", "N"}});
    g->addWidget(edNome, linha, 0, 1, 2);
    g->addWidget(cbTipoPessoa, linha, 2);
    g->addWidget(cbSituacaoIE, linha, 3);
    g->addWidget(cbSexo, linha, 4);
    ++linha;
    rotulo(QStringLiteral("CPF / CNPJ"), linha, 0);
    rotulo(QStringLiteral("RG / I.E"), linha, 1);
    rotulo(QStringLiteral("DATA NASCIMENTO"), linha, 2);
    rotulo(QStringLiteral("CÓD. FIDELIDADE"), linha, 3);
    ++linha;
    edCpfCnpj = caixa(tsDados, "edCpfCnpj", 20);
    edRgIe = caixa(tsDados, "edRgIe", 20);
    edNascimento = novaDataEdit(tsDados);
    edNascimento->setObjectName(QStringLiteral("edNascimento"));
    edCodFidelidade = caixa(tsDados, "edCodFidelidade", 100);
    g->addWidget(edCpfCnpj, linha, 0);
    g->addWidget(edRgIe, linha, 1);
    g->addWidget(edNascimento, linha, 2);
    g->addWidget(edCodFidelidade, linha, 3);
    ++linha;
    rotulo(QStringLiteral("CEP"), linha, 0);
    rotulo(QStringLiteral("ENDEREÇO"), linha, 1);
    rotulo(QStringLiteral("NÚMERO"), linha, 3);
    rotulo(QStringLiteral("COMPLEMENTO"), linha, 4);
    ++linha;
    edCep = caixa(tsDados, "edCep", 9);
    btBuscaCep = new QPushButton(QStringLiteral("..."), tsDados);
    auto *lCep = new QHBoxLayout;
    lCep->addWidget(edCep);
    lCep->addWidget(btBuscaCep);
    edEndereco = caixa(tsDados, "edEndereco", 125);
    edNumero = caixa(tsDados, "edNumero", 20);
    edComplemento = caixa(tsDados, "edComplemento", 100);
    g->addLayout(lCep, linha, 0);
    g->addWidget(edEndereco, linha, 1, 1, 2);
    g->addWidget(edNumero, linha, 3);
    g->addWidget(edComplemento, linha, 4);
    ++linha;
    rotulo(QStringLiteral("BAIRRO"), linha, 0);
    rotulo(QStringLiteral("CIDADE"), linha, 2);
    rotulo(QStringLiteral("UF"), linha, 4);
    ++linha;
    edBairro = caixa(tsDados, "edBairro", 0);
    edBairroDesc = caixa(tsDados, "edBairroDesc", 125);
    edBairroDesc->setReadOnly(true);
    btBuscaBairro = new QPushButton(QStringLiteral("..."), tsDados);
    btIncluirBairro = new QPushButton(QStringLiteral("+"), tsDados);
    btIncluirBairro->setToolTip(QStringLiteral("Incluir bairro"));
    btEditarBairro = new QPushButton(QStringLiteral("✎"), tsDados);
    btEditarBairro->setToolTip(QStringLiteral("Incluir bairro"));
    auto *lBairro = new QHBoxLayout;
    lBairro->addWidget(edBairro);
    lBairro->addWidget(btBuscaBairro);
    lBairro->addWidget(edBairroDesc, 1);
    lBairro->addWidget(btIncluirBairro);
    lBairro->addWidget(btEditarBairro);
    edCidade = caixa(tsDados, "edCidade", 0);
    edCidadeDesc = caixa(tsDados, "edCidadeDesc", 100);
    edCidadeDesc->setReadOnly(true);
    btBuscaCidade = new QPushButton(QStringLiteral("..."), tsDados);
    auto *lCidade = new QHBoxLayout;
    lCidade->addWidget(edCidade);
    lCidade->addWidget(btBuscaCidade);
    lCidade->addWidget(edCidadeDesc, 1);
    edUF = caixa(tsDados, "edUF", 2);
    // The state is not typed: it follows the city in cid_001Change, or comes from the registry.
    edUF->setReadOnly(true);
    // The codes are short and the buttons small: the neighbourhood's and the city's names get the room.
    for (QLineEdit *codigo : {edBairro, edCidade})
        codigo->setMaximumWidth(codigo->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    // A button is as wide as its text plus 14 pixels, but at least 30, so that "+" stays easy to
    // hit.
    for (QPushButton *b : {btBuscaBairro, btIncluirBairro, btEditarBairro, btBuscaCidade})
        b->setFixedWidth(std::max(30, b->fontMetrics().horizontalAdvance(b->text()) + 14));
    g->addLayout(lBairro, linha, 0, 1, 2);
    g->addLayout(lCidade, linha, 2, 1, 2);
    g->addWidget(edUF, linha, 4);
    ++linha;
    rotulo(QStringLiteral("PONTO DE REFERÊNCIA"), linha, 0);
    rotulo(QStringLiteral("EMAIL"), linha, 3);
    ++linha;
    edReferencia = caixa(tsDados, "edReferencia", 100);
    edEmail = caixa(tsDados, "edEmail", 100);
    g->addWidget(edReferencia, linha, 0, 1, 3);
    g->addWidget(edEmail, linha, 3, 1, 2);
    ++linha;
    rotulo(QStringLiteral("TELEFONE RESIDENCIAL"), linha, 0);
    rotulo(QStringLiteral("TELEFONE RESIDENCIAL (2)"), linha, 1);
    rotulo(QStringLiteral("CELULAR 1 (PARA SMS)"), linha, 2);
    rotulo(QStringLiteral("CELULAR ( 2 )"), linha, 3);
    rotulo(QStringLiteral("CELULAR ( 3 )"), linha, 4);
    ++linha;
    edTelefone1 = caixa(tsDados, "edTelefone1", 20);
    edTelefone2 = caixa(tsDados, "edTelefone2", 20);
    edCelular1 = caixa(tsDados, "edCelular1", 20);
    edCelular2 = caixa(tsDados, "edCelular2", 20);
    edCelular3 = caixa(tsDados, "edCelular3", 20);
    g->addWidget(edTelefone1, linha, 0);
    g->addWidget(edTelefone2, linha, 1);
    g->addWidget(edCelular1, linha, 2);
    g->addWidget(edCelular2, linha, 3);
    g->addWidget(edCelular3, linha, 4);
    ++linha;
    rotulo(QStringLiteral("OBSERVAÇÃO"), linha, 0);
    ++linha;
    memObservacao = new QPlainTextEdit(tsDados);
    memObservacao->setObjectName(QStringLiteral("memObservacao"));
    memObservacao->setMaximumHeight(60);
    g->addWidget(memObservacao, linha, 0, 1, 5);
    ++linha;

    auto *grConta = new QGroupBox(QStringLiteral("Conta corrente"), tsDados);
    auto *lConta = new QGridLayout(grConta);
    lbSaldo = new QLabel(grConta);
    lbSaldo->setObjectName(QStringLiteral("lbSaldo"));
    edLimite = numero(grConta, "edLimite", QStringLiteral("Limite de crédito"));
    ckLimiteFiado = new QCheckBox(QStringLiteral("BLOQUEAR FIADO AO ATINGIR LIMITE DE CRÉDITO"), grConta);
    ckLimiteFiado->setObjectName(QStringLiteral("ckLimiteFiado"));
    btCredito = new QPushButton(QStringLiteral("Lançar Crédito na conta"), grConta);
    btDebito = new QPushButton(QStringLiteral("Lançar Débito na conta"), grConta);
    lConta->addWidget(new QLabel(QStringLiteral("SALDO ATUAL:"), grConta), 0, 0);
    lConta->addWidget(lbSaldo, 0, 1);
    lConta->addWidget(new QLabel(QStringLiteral("LIMITE DE CRÉDITO:"), grConta), 1, 0);
    lConta->addWidget(edLimite, 1, 1);
    lConta->addWidget(ckLimiteFiado, 2, 0, 1, 2);
    lConta->addWidget(btCredito, 3, 0);
    lConta->addWidget(btDebito, 3, 1);
    auto *grPontos = new QGroupBox(QStringLiteral("Pontos atuais"), tsDados);
    auto *lPontos = new QHBoxLayout(grPontos);
    lbPontos = new QLabel(grPontos);
    lbPontos->setObjectName(QStringLiteral("lbPontos"));
    btMaisPonto = new QPushButton(QStringLiteral("+"), grPontos);
    btMenosPonto = new QPushButton(QStringLiteral("-"), grPontos);
    lPontos->addWidget(lbPontos, 1);
    lPontos->addWidget(btMaisPonto);
    lPontos->addWidget(btMenosPonto);
    auto *grConvenio = new QGroupBox(QStringLiteral("CONVÊNIO"), tsDados);
    auto *lConvenio = new QHBoxLayout(grConvenio);
    edConvenio = caixa(grConvenio, "edConvenio", 0);
    edConvenio->setReadOnly(true);
    btBuscaConvenio = new QPushButton(QStringLiteral("..."), grConvenio);
    lbConvenioDesc = new QLabel(grConvenio);
    lConvenio->addWidget(edConvenio);
    lConvenio->addWidget(btBuscaConvenio);
    lConvenio->addWidget(lbConvenioDesc, 1);
    btAtivar = new QPushButton(QStringLiteral("Ativar Cliente"), tsDados);
    btAtivar->setObjectName(QStringLiteral("btAtivar"));
    btAtualizarSintegra = new QPushButton(QStringLiteral("Atualizar Sintegra"), tsDados);
    btAtualizarSintegra->setObjectName(QStringLiteral("btAtualizarSintegra"));
    // The account box is two rows high. The agreement box goes in the second of them, under the
    // points and the two buttons, in columns 2 to 4.
    g->addWidget(grConta, linha, 0, 2, 2);
    g->addWidget(grPontos, linha, 2);
    g->addWidget(btAtivar, linha, 3);
    g->addWidget(btAtualizarSintegra, linha, 4);
    ++linha;
    g->addWidget(grConvenio, linha, 2, 1, 3);

    // ---- BLOQUEIO ----
    auto *tsBloqueio = new QWidget;
    pcPrincipal->addTab(tsBloqueio, QStringLiteral("BLOQUEIO"));
    auto *lBloq = new QVBoxLayout(tsBloqueio);
    auto *grBloqueio = new QGroupBox(QStringLiteral("Bloquear cliente para delivery"), tsBloqueio);
    auto *fb = new QGridLayout(grBloqueio);
    edMotivoBloqueio = caixa(grBloqueio, "edMotivoBloqueio", 200);
    // The reason is written by btBloquearClick and emptied by btDesbloquearClick, so that it goes
    // together with the status.
    edMotivoBloqueio->setReadOnly(true);
    lbStatusBloqueio = new QLabel(grBloqueio);
    btBloquear = new QPushButton(QStringLiteral("Bloquear cliente"), grBloqueio);
    btDesbloquear = new QPushButton(QStringLiteral("Desbloquear cliente"), grBloqueio);
    fb->addWidget(new QLabel(QStringLiteral("Motivo de bloqueio:"), grBloqueio), 0, 0);
    fb->addWidget(edMotivoBloqueio, 0, 1, 1, 2);
    fb->addWidget(lbStatusBloqueio, 1, 0);
    fb->addWidget(btBloquear, 1, 1);
    fb->addWidget(btDesbloquear, 1, 2);
    auto *grFuncoes = new QGroupBox(QStringLiteral("Funções"), tsBloqueio);
    auto *ff = new QGridLayout(grFuncoes);
    cbSituacaoSpc = new QComboBox(grFuncoes);
    cbSituacaoSpc->setObjectName(QStringLiteral("cbSituacaoSpc"));
    const QStringList spc{QStringLiteral("Aprovado"), QStringLiteral("Em observação"), QStringLiteral("Inativo"),
                          QStringLiteral("Spc"), QStringLiteral("Bloqueado")};
    // The stored number is the position counted from one: "Aprovado" is 1 and "Bloqueado" is 5. A
    // new text therefore belongs at the end; put in the middle, it would change the meaning of the
    // numbers already stored. New customers start with 1.
    for (int i = 0; i < spc.size(); ++i)
        cbSituacaoSpc->addItem(spc[i], i + 1);
    edDataConsultaSpc = novaDataEdit(grFuncoes);
    edDiaVencimento = caixa(grFuncoes, "edDiaVencimento", 2);
    edDiasAtraso = caixa(grFuncoes, "edDiasAtraso", 4);
    edDiasAviso = caixa(grFuncoes, "edDiasAviso", 4);
    edTaxaJuros = numero(grFuncoes, "edTaxaJuros", QStringLiteral("Taxa de juros ao mês"), TipoNumero::Percentual);
    // The validator accepts whole numbers up to 9999, and the length of the box limits it further:
    // two digits for the due day, four for the others. The box is the validator's parent and
    // deletes it.
    for (QLineEdit *e : {edDiaVencimento, edDiasAtraso, edDiasAviso})
        e->setValidator(new QIntValidator(0, 9999, e));
    const QList<QPair<QString, QWidget *>> funcoes{
        {QStringLiteral("Situação cadastral do cliente"), cbSituacaoSpc},
        {QStringLiteral("Data consulta SPC/ Serasa"), edDataConsultaSpc},
        {QStringLiteral("Dia vencimento da parcela"), edDiaVencimento},
        {QStringLiteral("Dias de atraso para negativar"), edDiasAtraso},
        {QStringLiteral("Número de dias para avisar cliente"), edDiasAviso},
        {QStringLiteral("Taxa de juros ao mês (vazio = Padrão sistema)"), edTaxaJuros}};
    for (int i = 0; i < funcoes.size(); ++i) {
        ff->addWidget(new QLabel(funcoes[i].first, grFuncoes), i, 0);
        ff->addWidget(funcoes[i].second, i, 1);
    }
    lBloq->addWidget(grBloqueio);
    lBloq->addWidget(grFuncoes);
    lBloq->addStretch(1);

    // ---- DADOS ADICIONAIS ----
    auto *tsAdicionais = new QWidget;
    pcPrincipal->addTab(tsAdicionais, QStringLiteral("DADOS ADICIONAIS"));
    auto *fa = new QGridLayout(tsAdicionais);
    edMae = caixa(tsAdicionais, "edMae", 80);
    edPai = caixa(tsAdicionais, "edPai", 80);
    edConjuge = caixa(tsAdicionais, "edConjuge", 80);
    edProfissao = caixa(tsAdicionais, "edProfissao", 80);
    cbEstadoCivil = new QComboBox(tsAdicionais);
    // Editable, so a text outside the five suggestions can be typed as well.
    cbEstadoCivil->setEditable(true);
    cbEstadoCivil->addItems({QStringLiteral("Solteiro(a)"), QStringLiteral("Casado(a)"), QStringLiteral("Divorciado(a)"),
                             QStringLiteral("Viúvo(a)"), QStringLiteral("Separado(a)")});
    memObservacao2 = new QPlainTextEdit(tsAdicionais);
    memObservacao2->setObjectName(QStringLiteral("memObservacao2"));
    const QList<QPair<QString, QWidget *>> adicionais{{QStringLiteral("Filiação Mãe"), edMae},
                                                     {QStringLiteral("Filiação Pai"), edPai},
                                                     {QStringLiteral("Cônjuge"), edConjuge},
                                                     {QStringLiteral("Profissão"), edProfissao},
                                                     {QStringLiteral("Estado Civil"), cbEstadoCivil},
                                                     {QStringLiteral("Observações"), memObservacao2}};
    for (int i = 0; i < adicionais.size(); ++i) {
        fa->addWidget(new QLabel(adicionais[i].first, tsAdicionais), i, 0);
        fa->addWidget(adicionais[i].second, i, 1);
    }

    // ---- MOVIMENTO FINANCEIRO ----
    auto *tsFinanceiro = new QWidget;
    pcPrincipal->addTab(tsFinanceiro, QStringLiteral("MOVIMENTO FINANCEIRO"));
    auto *lf = new QGridLayout(tsFinanceiro);
    grHistorico = grade(tsFinanceiro, "grHistorico", qrHistorico);
    grProdutos = grade(tsFinanceiro, "grProdutos", qrProdutos);
    lbTotalHistorico = new QLabel(QStringLiteral("R$ 0,00 "), tsFinanceiro);
    lbTotalHistorico->setObjectName(QStringLiteral("lbTotalHistorico"));
    pcFinanceiro = new QTabWidget(tsFinanceiro);
    grReceber = grade(pcFinanceiro, "grReceber", qrReceber);
    grRecebidas = grade(pcFinanceiro, "grRecebidas", qrRecebidas);
    pcFinanceiro->addTab(grReceber, QStringLiteral("Contas a receber"));
    pcFinanceiro->addTab(grRecebidas, QStringLiteral("Contas recebidas"));
    lf->addWidget(new QLabel(QStringLiteral("HISTÓRICO DE COMPRAS"), tsFinanceiro), 0, 0);
    lf->addWidget(new QLabel(QStringLiteral("PRODUTOS COMPRADOS (TODAS AS NOTAS)"), tsFinanceiro), 0, 1);
    lf->addWidget(grHistorico, 1, 0);
    lf->addWidget(grProdutos, 1, 1);
    auto *lTotal = new QHBoxLayout;
    lTotal->addWidget(new QLabel(QStringLiteral("Total:"), tsFinanceiro));
    lTotal->addWidget(lbTotalHistorico, 1);
    lf->addLayout(lTotal, 2, 0);
    lf->addWidget(pcFinanceiro, 3, 0, 1, 2);
    acReimprimirCupom = new QAction(QStringLiteral("REIMPRIMIR CUPOM"), grHistorico);
    // With this policy the table's own actions make up its context menu, so adding the action
    // below is enough.
    grHistorico->setContextMenuPolicy(Qt::ActionsContextMenu);
    grHistorico->addAction(acReimprimirCupom);
    conecta(acReimprimirCupom, this, &TfrmDetalheCliente::acReimprimirCupomExecute);

    // ---- bindings ----
    Vincula(edCodigo, QStringLiteral("cli_001"));
    Vincula(edDataCadastro, QStringLiteral("dat_001_1"));
    Vincula(edNome, QStringLiteral("cli_002"));
    Vincula(cbTipoPessoa, QStringLiteral("tipo_pessoa"));
    Vincula(cbSituacaoIE, QStringLiteral("situacao_ie"));
    Vincula(cbSexo, QStringLiteral("sexo"));
    Vincula(edCpfCnpj, QStringLiteral("cli_004"));
    Vincula(edRgIe, QStringLiteral("cli_005"));
    Vincula(edNascimento, QStringLiteral("data_nascimento"));
    Vincula(edCodFidelidade, QStringLiteral("codigo_fidelidade"));
    Vincula(edCep, QStringLiteral("cep_002"));
    Vincula(edEndereco, QStringLiteral("cep_004"));
    Vincula(edNumero, QStringLiteral("cli_008"));
    Vincula(edComplemento, QStringLiteral("cli_009"));
    Vincula(edBairro, QStringLiteral("bai_001"));
    Vincula(edBairroDesc, QStringLiteral("cep_003"));
    Vincula(edCidade, QStringLiteral("cid_001"));
    Vincula(edCidadeDesc, QStringLiteral("cidade_desc"));
    Vincula(edUF, QStringLiteral("uf"));
    Vincula(edReferencia, QStringLiteral("cli_007"));
    Vincula(edEmail, QStringLiteral("email"));
    Vincula(edTelefone1, QStringLiteral("cli_012"));
    Vincula(edTelefone2, QStringLiteral("cli_013"));
    Vincula(edCelular1, QStringLiteral("celular1"));
    Vincula(edCelular2, QStringLiteral("celular2"));
    Vincula(edCelular3, QStringLiteral("cli_014"));
    Vincula(memObservacao, QStringLiteral("observacao"));
    Vincula(memObservacao2, QStringLiteral("observacao"));
    Vincula(edLimite, QStringLiteral("limite_credito"));
    Vincula(ckLimiteFiado, QStringLiteral("b_limite_fiado"));
    Vincula(edConvenio, QStringLiteral("id_convenio"));
    Vincula(edMotivoBloqueio, QStringLiteral("obs_bloqueio"));
    Vincula(cbSituacaoSpc, QStringLiteral("id_situacao_spc"));
    Vincula(edDataConsultaSpc, QStringLiteral("data_consulta_spc"));
    Vincula(edDiaVencimento, QStringLiteral("dia_vencimento"));
    Vincula(edDiasAtraso, QStringLiteral("num_dias_atraso"));
    Vincula(edDiasAviso, QStringLiteral("num_dias_aviso"));
    Vincula(edTaxaJuros, QStringLiteral("taxa_juros"));
    Vincula(edMae, QStringLiteral("filiacao_mae"));
    Vincula(edPai, QStringLiteral("filiacao_pai"));
    Vincula(edConjuge, QStringLiteral("nome_conjuge"));
    Vincula(edProfissao, QStringLiteral("profissao"));
    Vincula(cbEstadoCivil, QStringLiteral("estado_civil"));

    // The two note boxes show one column.
    connect(memObservacao, &QPlainTextEdit::textChanged, this, [this] {
        // Setting the text sends textChanged from the other box too. Comparing first ends the
        // exchange after one step, and it leaves the box being typed in alone, with its cursor
        // where it was.
        if (memObservacao2->toPlainText() != memObservacao->toPlainText())
            memObservacao2->setPlainText(memObservacao->toPlainText());
    });
    connect(memObservacao2, &QPlainTextEdit::textChanged, this, [this] {
        if (memObservacao2->toPlainText() != memObservacao->toPlainText())
            memObservacao->setPlainText(memObservacao2->toPlainText());
    });
    // Text boxes force upper case (not the e-mail and the notes; the name by the terminal setting).
    for (QLineEdit *e : {edCpfCnpj, edRgIe, edCodFidelidade, edCep, edEndereco, edNumero, edComplemento, edReferencia,
                         edTelefone1, edTelefone2, edCelular1, edCelular2, edCelular3, edMae, edPai, edConjuge, edProfissao})
        maiusculas(e);
    // The name is put in capitals just where the terminal is set so; without the setting it stays
    // as typed.
    if (lerConfigTerminal(QStringLiteral("ckTextoMaiusculas"), false))
        maiusculas(edNome);

    // ---- reactions and buttons ----
    connect(edNome, &QLineEdit::textEdited, this, [this] { guarded([this] { cli_002Change(); }); });
    connect(cbTipoPessoa, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { tipo_pessoaChange(); }); });
    // These four wait for the end of the editing, because their reactions query the database and
    // may ask or refuse. Half a code would be looked up otherwise. The name above needs no query
    // and follows each key.
    connect(edCpfCnpj, &QLineEdit::editingFinished, this, [this] { guarded([this] { cli_004Change(); }); });
    connect(edCep, &QLineEdit::editingFinished, this, [this] { guarded([this] { cep_002Change(); }); });
    connect(edCidade, &QLineEdit::editingFinished, this, [this] { guarded([this] { cid_001Change(); }); });
    connect(edBairro, &QLineEdit::editingFinished, this, [this] { guarded([this] { bai_001Change(); }); });
    // The buttons that change the status just set the column; the labels and the enabled buttons
    // follow from here, whichever of them made the change.
    connect(&qrCadastro, &RegistroTabela::valorAlterado, this, [this](const QString &coluna) {
        if (coluna == QLatin1String("sit_001"))
            guarded([this] { sit_001Change(); });
    });
    connect(&qrCadastro, &RegistroTabela::stateChanged, this, [this] { AtualizaBotoes(); });
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] {
        // A loaded row has its points up to date, so clicks that were not saved are forgotten.
        m_deltaPontos = 0;
        // Balance, points and status are plain labels with no binding, so they are filled by hand
        // whenever a row is loaded.
        lbSaldo->setText(textoMoeda(qrCadastro.value(QStringLiteral("saldo_atual")).value<Currency>()));
        lbPontos->setText(QString::number(qrCadastro.asInt(QStringLiteral("pontos_atuais"))));
        lbStatus->setText(qrCadastro.asString(QStringLiteral("situacao_desc")));
        lbStatusBloqueio->setText(lbStatus->text());
        setProperty("cli_001", cli_001());
        AtualizaConvenioDesc();
        AtualizaVisibilidadeSintegra();
        AtualizaBotoes();
    });
    conecta(btNovoSintegra, this, &TfrmDetalheCliente::btNovoSintegraClick);
    conecta(btAtualizarSintegra, this, &TfrmDetalheCliente::btAtualizarSintegraClick);
    conecta(btAtivar, this, &TfrmDetalheCliente::btAtivarClick);
    conecta(btBloquear, this, &TfrmDetalheCliente::btBloquearClick);
    conecta(btDesbloquear, this, &TfrmDetalheCliente::btDesbloquearClick);
    conecta(btMaisPonto, this, &TfrmDetalheCliente::btMaisPontoClick);
    conecta(btMenosPonto, this, &TfrmDetalheCliente::btMenosPontoClick);
    conecta(btCredito, this, &TfrmDetalheCliente::btCreditoClick);
    conecta(btDebito, this, &TfrmDetalheCliente::btDebitoClick);
    conecta(btBuscaCep, this, &TfrmDetalheCliente::btBuscaCepClick);
    conecta(btBuscaCidade, this, &TfrmDetalheCliente::btBuscaCidadeClick);
    conecta(btBuscaBairro, this, &TfrmDetalheCliente::btBuscaBairroClick);
    conecta(btIncluirBairro, this, &TfrmDetalheCliente::btIncluirBairroClick);
    conecta(btEditarBairro, this, &TfrmDetalheCliente::btEditarBairroClick);
    conecta(btBuscaConvenio, this, &TfrmDetalheCliente::btBuscaConvenioClick);

    teclas()->enterComoTab = true;
    // Enter moves to the next control, except in the note boxes, where it has to start a new line.
    // They are found by the object names given above, which must stay the same.
    teclas()->ignoraEnter = {QStringLiteral("memObservacao"), QStringLiteral("memObservacao2")};
    teclas()->antes = [this](QWidget *, QKeyEvent *ev) {
        // F1 to F6 press their button if it is enabled. With the button disabled the key is still
        // reported as handled, so it does nothing else. Other keys go on to teclaEscRegistro.
        const QList<QPair<int, QPushButton *>> atalhos{{Qt::Key_F1, btNovoSintegra}, {Qt::Key_F2, btNovo},
                                                       {Qt::Key_F3, btEditar},       {Qt::Key_F4, btExcluir},
                                                       {Qt::Key_F5, btSalvar},       {Qt::Key_F6, btCancelar}};
        for (const auto &a : atalhos)
            if (ev->key() == a.first) {
                if (a.second->isEnabled())
                    a.second->click();
                return true;
            }
        return teclaEscRegistro(this, btNovo, ev);
    };

    // The customer comes first: the financial lists take their customer from the loaded row.
    AbreCadastro();
    AbreFinanceiro();
}

// The id of the current customer, or 0 with no row. A customer being inserted also gives 0, since
// qrCadastroNewRecord starts with that and the number is assigned at the save.
int TfrmDetalheCliente::cli_001() const
{
    return qrCadastro.isEmpty() ? 0 : qrCadastro.asInt(QStringLiteral("cli_001"));
}

// Lets the opener fill in a column beforehand; it has no effect unless the record is in insert or
// edit. A name is copied to cli_003 here, because a value set by code does not send textEdited and
// so cli_002Change does not run.
void TfrmDetalheCliente::definePreset(const QString &coluna, const QVariant &valor)
{
    if (!qrCadastro.editando())
        return;
    qrCadastro.setValue(coluna, valor);
    if (coluna.compare(QLatin1String("cli_002"), Qt::CaseInsensitive) == 0)
        qrCadastro.setValue(QStringLiteral("cli_003"), valor);
}

void TfrmDetalheCliente::qrCadastroNewRecord()
{
    // A placeholder until btSalvarClick asks for the real number. The duplicate check leaves out
    // the customer's own id, and with 0 it compares against the stored customers.
    qrCadastro.setValue(QStringLiteral("cli_001"), 0);
    qrCadastro.setValue(QStringLiteral("sexo"), QStringLiteral("N"));
    // A natural person: non-contributor, and the "not applicable" sex becomes 'F'.
    qrCadastro.setValue(QStringLiteral("tipo_pessoa"), QStringLiteral("F"));
    qrCadastro.setValue(QStringLiteral("situacao_ie"), QStringLiteral("N"));
    qrCadastro.setValue(QStringLiteral("sexo"), QStringLiteral("F"));
    qrCadastro.setValue(QStringLiteral("b_limite_fiado"), true);
    // Midnight, because just the day of the registration counts.
    qrCadastro.setValue(QStringLiteral("dat_001_1"), QDateTime(agora().date(), QTime(0, 0)));
    qrCadastro.setValue(QStringLiteral("id_situacao_spc"), 1);
    qrCadastro.setValue(QStringLiteral("usu_001_1"), RecProj().iUsuario);
}

// Opens on the first tabs with the cursor in the name, after the base class has handled the event.
void TfrmDetalheCliente::showEvent(QShowEvent *ev)
{
    TfrmModeloCadastroSimples::showEvent(ev);
    pcPrincipal->setCurrentIndex(0);
    pcFinanceiro->setCurrentIndex(0);
    AtualizaVisibilidadeSintegra();
    edNome->setFocus();
}

// Sets which buttons can be used from the state of the record and its status. Of the status
// numbers, 4 is active, 3 inactive and 5 blocked: an active customer can be deactivated or
// blocked, an inactive one activated and a blocked one unblocked, each during an insert or edit.
// It has to run again whenever either the state or the status changes.
void TfrmDetalheCliente::AtualizaBotoes()
{
    const EstadoRegistro e = qrCadastro.state();
    const bool editando = qrCadastro.editando();
    // A movement needs a stored customer and no edit under way, since LancaMovimento reads the row
    // again afterwards and typed values would be lost.
    const bool navegandoComLinha = e == EstadoRegistro::Navegando && !qrCadastro.isEmpty();
    btNovoSintegra->setEnabled(!editando);
    for (QPushButton *b : {btCredito, btDebito})
        b->setEnabled(navegandoComLinha);
    for (QPushButton *b : {btIncluirBairro, btEditarBairro, btBuscaCep, btBuscaCidade, btBuscaBairro, btBuscaConvenio})
        b->setEnabled(editando);
    // Points can be clicked when changing an existing customer, not while a new one is being
    // inserted.
    btMaisPonto->setEnabled(e == EstadoRegistro::Editando);
    btMenosPonto->setEnabled(e == EstadoRegistro::Editando);
    const int sit = qrCadastro.asInt(QStringLiteral("sit_001"));
    btAtivar->setText(sit == 4 ? QStringLiteral("Desativar Cliente") : QStringLiteral("Ativar Cliente"));
    btAtivar->setEnabled(editando && (sit == 3 || sit == 4));
    btBloquear->setEnabled(editando && sit == 4);
    btDesbloquear->setEnabled(editando && sit == 5);
}

// The button belongs to companies, so it goes by the type shown in the box and not by the column,
// which tipo_pessoaChange updates a moment later.
void TfrmDetalheCliente::AtualizaVisibilidadeSintegra()
{
    btAtualizarSintegra->setVisible(cbTipoPessoa->currentData().toString() == QLatin1String("J"));
}

// The record holds just the agreement's id, and the customer select does not bring its name, so it
// is read on its own. With no id the label is emptied, so the name of the customer shown before
// does not remain.
void TfrmDetalheCliente::AtualizaConvenioDesc()
{
    QString desc;
    const QVariant id = qrCadastro.value(QStringLiteral("id_convenio"));
    if (!vazio(id))
        BuscaCampo(desc, QStringLiteral("select descricao from convenio where id_convenio = :id"), {}, false,
                   Params{{QStringLiteral("id"), id.toInt()}});
    lbConvenioDesc->setText(desc);
}

// Reads the four financial lists again for the current customer and company. They are not bound to
// the record, so this must be called after a change of customer: the constructor, the save and the
// deletion do so.
void TfrmDetalheCliente::AbreFinanceiro()
{
    const Params p{{QStringLiteral("cli"), cli_001()}, {QStringLiteral("emp"), RecProj().iEmp}};
    // Each list with the captions of its columns, in the select's order.
    const auto abre = [&p](ResultModel *m, const QString &sql, const QStringList &legendas) {
        m->setResult(conexao().exec(sql, p));
        // Stops at the shorter of the two, so a list with fewer captions than columns keeps the
        // remaining column names, as the hidden fourth column of the history does.
        for (int i = 0; i < legendas.size() && i < m->result().columnCount(); ++i)
            m->setCaption(m->result().columnName(i), legendas[i]);
    };
    // For example, a sale in three instalments with status 7, 4 and 7 gives one line with status
    // 4, and with status 7 in all of them one line with 7. Each instalment carries the total of
    // the sale, hence max: three rows with 300,00 count as 300,00 and not as 900,00, here and in
    // the total below.
    abre(qrHistorico,
         // One line per sale whatever the state of its instalments (status 4 while any of them is open); a
         // receivable typed without a sale, one line per entry.
         QStringLiteral("select id_venda, to_char(min(data), 'DD/MM/YYYY') as data, max(valor_nota) as valor_nota, "
                        "case when bool_or(id_situacao = 4) then 4 else max(id_situacao) end as id_situacao from creceber "
                        "where id_cliente = :cli and id_empresa = :emp group by id_venda, "
                        "case when id_venda is null then to_char(data, 'DD/MM/YYYY') end, "
                        "case when id_venda is null then valor_nota end order by id_venda"),
         {QStringLiteral("Número da venda"), QStringLiteral("Data"), QStringLiteral("Total")});
    // The status is hidden but still read: acReimprimirCupomExecute decides by it whether the
    // receipt can be printed again.
    grHistorico->setColumnHidden(3, true);
    Currency total;
    for (int i = 0; i < qrHistorico->rowCount(); ++i)
        total += qrHistorico->field(i, QStringLiteral("valor_nota")).asCurrency();
    lbTotalHistorico->setText(QStringLiteral("R$ ") + total.toBr(2));
    // One line per item sold, so a product bought three times appears three times, next to each
    // other because of the order. Sales, items and products are matched by number and company
    // together, as the numbers are counted within the company.
    abre(qrProdutos,
         QStringLiteral("select vi.mat_001, m.mat_003, vi.ite_002, vi.ite_004, vi.ite_005 from vendaitem vi "
                        "join venda v on v.ven_001 = vi.ven_001 and v.emp_001 = vi.emp_001 "
                        "join materiais m on m.mat_001 = vi.mat_001 and m.emp_001 = vi.emp_001 "
                        "where v.cli_001 = :cli and v.emp_001 = :emp order by vi.mat_001"),
         {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Quantidade"), QStringLiteral("Valor unitário"),
          QStringLiteral("Total")});
    // Open instalments, with what is left to pay. A payment not made yet is null, and coalesce
    // makes it 0: 100,00 with nothing paid leaves 100,00, and with 30,00 paid leaves 70,00.
    abre(qrReceber,
         QStringLiteral("select id_venda, data_vencimento, valor, valor_pago, valor - coalesce(valor_pago, 0) as valor_restante "
                        "from creceber where id_cliente = :cli and id_empresa = :emp and id_situacao = 4 order by id_venda"),
         {QStringLiteral("Número da venda"), QStringLiteral("Data vencimento"), QStringLiteral("Valor da parcela"),
          QStringLiteral("Valor pago"), QStringLiteral("Valor restante")});
    // Status 7 marks the instalments already received, so this list and the one before it never
    // share a row.
    abre(qrRecebidas,
         QStringLiteral("select id_venda, data_vencimento, valor, data_pagamento from creceber "
                        "where id_cliente = :cli and id_empresa = :emp and id_situacao = 7 order by id_venda"),
         {QStringLiteral("Número da venda"), QStringLiteral("Data vencimento"), QStringLiteral("Valor total"),
          QStringLiteral("Data do pagamento")});
}

void TfrmDetalheCliente::ReabreCliente()
{
    // After an insert the select's parameter may still be the 0 the form was opened with. Giving
    // it the current id first makes the refresh bring back the customer just saved.
    qrCadastro.bind(QStringLiteral("cli_001"), qrCadastro.asInt(QStringLiteral("cli_001")));
    qrCadastro.refresh();
    ValidaBotoes();
}

// ---- record actions ----

void TfrmDetalheCliente::btNovoClick()
{
    if (!btNovo->isEnabled())
        return;
    // The base class starts the insert; what is added here takes the user back to the first tab,
    // as the button and F2 work from the others too.
    TfrmModeloCadastroSimples::btNovoClick();
    pcPrincipal->setCurrentIndex(0);
    edNome->setFocus();
}

// Saves in a fixed order: finish the box being edited, validate, number a new customer, write row
// and points, and read it all again. A refusal throws Abort and leaves the record in edit, with
// the cursor in the box concerned.
void TfrmDetalheCliente::btSalvarClick()
{
    if (!qrCadastro.editando())
        return;
    // F5 presses the button without moving the focus. Moving it here ends the editing of the
    // current box, so its reaction, such as the duplicate check of the CPF/CNPJ, runs before the
    // values are checked.
    btSalvar->setFocus();
    // Passes what is in the controls on to the record; the checks below read the columns, not the
    // boxes.
    dsCadastro.grava();
    const auto recusa = [](QWidget *campo, const QString &texto) {
        campo->setFocus();
        informacao(texto, tituloValidacao);
        throw Abort();
    };
    if (qrCadastro.asString(QStringLiteral("cli_002")).trimmed().isEmpty())
        recusa(edNome, QStringLiteral("PREENCHA O CAMPO NOME/RAZÃO SOCIAL!"));
    // A contributor needs both documents. For the others they may stay empty, though a number that
    // was typed is still checked below.
    if (qrCadastro.asString(QStringLiteral("situacao_ie")) == QLatin1String("C")) {
        if (qrCadastro.asString(QStringLiteral("cli_004")).trimmed().isEmpty())
            recusa(edCpfCnpj, QStringLiteral("PREENCHA O CPF/CNPJ!"));
        if (qrCadastro.asString(QStringLiteral("cli_005")).trimmed().isEmpty())
            recusa(edRgIe, QStringLiteral("PREENCHA O RG/IE!"));
    }
    // A tax id typed is a CPF or a CNPJ with its check digits.
    const QString documento = qrCadastro.asString(QStringLiteral("cli_004")).trimmed();
    // The type of person is not consulted: it is enough that one of the two checks accepts the
    // number.
    if (!documento.isEmpty() && !Valida_CPF(documento) && !Valida_CNPJ(documento))
        recusa(edCpfCnpj, QStringLiteral("CPF/CNPJ inválido"));
    // The number is asked for after the checks, so a refused record does not take one. A new
    // customer is always active.
    if (qrCadastro.state() == EstadoRegistro::Inserindo) {
        qrCadastro.setValue(QStringLiteral("sit_001"), 4);
        qrCadastro.setValue(QStringLiteral("cli_001"), NovoId(QStringLiteral("clientes"), QStringLiteral("cli_001"),
                                                              RecProj().iEmp, QStringLiteral("emp_001")));
    }
    // The points are the stored value plus the clicks made here, added in the database.
    const int delta = m_deltaPontos;
    // Both writes succeed or neither does. Adding in the database keeps points that changed
    // meanwhile: if the form shows 10, another terminal makes it 15 and the user clicked twice on
    // "+", the result is 17 and not 12. The clicks were copied to delta beforehand because loading
    // a row sets the member to 0.
    conexao().transaction([&] {
        qrCadastro.post();
        if (delta != 0)
            conexao().exec(QStringLiteral("update clientes set pontos_atuais = coalesce(pontos_atuais, 0) + :d "
                                          "where cli_001 = :cli and emp_001 = :emp"),
                           Params{{QStringLiteral("d"), delta},
                                  {QStringLiteral("cli"), qrCadastro.asInt(QStringLiteral("cli_001"))},
                                  {QStringLiteral("emp"), qrCadastro.asInt(QStringLiteral("emp_001"))}});
    });
    // Brings back the points as added by the database and the names worked out by the select.
    ReabreCliente();
    AbreFinanceiro();
}

// The lists are read again because the customer they were showing may be gone.
void TfrmDetalheCliente::btExcluirClick()
{
    if (!btExcluir->isEnabled())
        return;
    excluiRegistro(this, qrCadastro, RecusaExclusao::OfereceInativar, QStringLiteral("sit_001"));
    ValidaBotoes();
    AbreFinanceiro();
}

// Switches between 3 and 4 and leaves a blocked customer as it is. Just the record changes; the
// database follows with the save, and a cancel undoes it.
void TfrmDetalheCliente::btAtivarClick()
{
    if (!qrCadastro.editando())
        return;
    const int sit = qrCadastro.asInt(QStringLiteral("sit_001"));
    if (sit == 3)
        qrCadastro.setValue(QStringLiteral("sit_001"), 4);
    else if (sit == 4)
        qrCadastro.setValue(QStringLiteral("sit_001"), 3);
}

// Blocks an active customer, but not without a reason: blank text, also what is left when the
// question is given up, changes nothing. Reason and status are stored at the next save.
void TfrmDetalheCliente::btBloquearClick()
{
    if (!qrCadastro.editando() || qrCadastro.asInt(QStringLiteral("sit_001")) != 4)
        return;
    const QString motivo = Chama_Justificativa(QStringLiteral("Motivo de bloqueio de cliente"), QStringLiteral("Cliente"),
                                               qrCadastro.asString(QStringLiteral("cli_001")), QString());
    if (motivo.trimmed().isEmpty())
        return;
    qrCadastro.setValue(QStringLiteral("obs_bloqueio"), motivo);
    qrCadastro.setValue(QStringLiteral("sit_001"), 5);
}

// Takes a blocked customer back to active after a confirmation. The reason is stored as null, so
// none is left behind on a customer that is no longer blocked.
void TfrmDetalheCliente::btDesbloquearClick()
{
    if (!qrCadastro.editando() || qrCadastro.asInt(QStringLiteral("sit_001")) != 5)
        return;
    if (dialogs().message({QStringLiteral("Confirma o desbloqueio do cliente?"), QStringLiteral("Atenção"),
                           MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                          this)
        != MsgResult::Yes)
        return;
    qrCadastro.setValue(QStringLiteral("sit_001"), 4);
    qrCadastro.setValue(QStringLiteral("obs_bloqueio"), QVariant());
}

// Counts the click without touching the column, and the label shows the sum: with 10 stored, three
// times "+" and once "-" show 12 and leave m_deltaPontos at 2, which btSalvarClick adds.
void TfrmDetalheCliente::btMaisPontoClick()
{
    if (qrCadastro.state() != EstadoRegistro::Editando)
        return;
    ++m_deltaPontos;
    lbPontos->setText(QString::number(qrCadastro.asInt(QStringLiteral("pontos_atuais")) + m_deltaPontos));
}

void TfrmDetalheCliente::btMenosPontoClick()
{
    if (qrCadastro.state() != EstadoRegistro::Editando)
        return;
    --m_deltaPontos;
    lbPontos->setText(QString::number(qrCadastro.asInt(QStringLiteral("pontos_atuais")) + m_deltaPontos));
}

// Opens the account movement dialog for a credit, "C", or a debit, "D". The movement changes the
// balance outside this record, so the customer is read again however the dialog was closed.
void TfrmDetalheCliente::LancaMovimento(const QString &tipo)
{
    if (qrCadastro.state() != EstadoRegistro::Navegando || qrCadastro.isEmpty())
        return;
    TfrmDetalheClienteMovimentoConta frm(this, tipo, cli_001());
    dialogs().exec(&frm);
    ReabreCliente();
}

void TfrmDetalheCliente::btCreditoClick()
{
    LancaMovimento(QStringLiteral("C"));
}

void TfrmDetalheCliente::btDebitoClick()
{
    LancaMovimento(QStringLiteral("D"));
}

// Works on the line selected in the purchase history, and just for a sale with an open instalment,
// status 4. With no line selected or another status it does nothing.
void TfrmDetalheCliente::acReimprimirCupomExecute()
{
    const int linha = grHistorico->currentIndex().isValid() ? grHistorico->currentIndex().row() : -1;
    if (qrHistorico->rowCount() == 0 || linha < 0 || qrHistorico->field(linha, QStringLiteral("id_situacao")).asInt() != 4)
        return;
    ReimpressaoCupomVenda *r = reimpressaoCupom();
    // The printing is supplied from outside and may not be there; the user is told so then.
    if (!r) {
        informacao(textoTelaIndisponivel());
        return;
    }
    r->ReimpressaoCupom(this, qrHistorico->field(linha, QStringLiteral("id_venda")).asInt());
}

// ---- field reactions ----

void TfrmDetalheCliente::cli_002Change()
{
    // cli_003 follows the name while it is typed. A different cli_003, such as the one
    // PreencheSintegra takes from the registry, lasts until the name is edited again.
    if (qrCadastro.editando())
        qrCadastro.setValue(QStringLiteral("cli_003"), edNome->text());
}

// Also runs while a row is being loaded, when just the visibility of the button has to follow.
void TfrmDetalheCliente::tipo_pessoaChange()
{
    AtualizaVisibilidadeSintegra();
    const QString tipo = cbTipoPessoa->currentData().toString();
    // A row being loaded shows its own value: only a change made here reacts.
    if (!qrCadastro.editando() || tipo == qrCadastro.asString(QStringLiteral("tipo_pessoa")))
        return;
    qrCadastro.setValue(QStringLiteral("tipo_pessoa"), tipo);
    // The defaults below are for a new customer; changing the type of an existing one leaves its
    // tax situation and sex as they were.
    if (qrCadastro.state() != EstadoRegistro::Inserindo)
        return;
    if (tipo == QLatin1String("F")) {
        qrCadastro.setValue(QStringLiteral("situacao_ie"), QStringLiteral("N"));
        if (qrCadastro.asString(QStringLiteral("sexo")) == QLatin1String("N"))
            qrCadastro.setValue(QStringLiteral("sexo"), QStringLiteral("F"));
    } else if (tipo == QLatin1String("J")) {
        // A company starts as a contributor, and btSalvarClick then demands both the CNPJ and the
        // state registration unless the user picks another situation.
        qrCadastro.setValue(QStringLiteral("situacao_ie"), QStringLiteral("C"));
        qrCadastro.setValue(QStringLiteral("sexo"), QStringLiteral("N"));
    }
}

// Stores the number and asks when another customer of the company has it. editingFinished can come
// twice, for Enter and again when the focus leaves; comparing with the column keeps the question
// from being repeated.
void TfrmDetalheCliente::cli_004Change()
{
    const QString doc = edCpfCnpj->text();
    if (!qrCadastro.editando() || doc == qrCadastro.asString(QStringLiteral("cli_004")))
        return;
    qrCadastro.setValue(QStringLiteral("cli_004"), doc.isEmpty() ? QVariant() : QVariant(doc));
    const QString digitos = semPontuacaoDoc(doc);
    if (digitos.isEmpty())
        return;
    // The customer itself is left out, otherwise editing it would report its own number. If
    // several others match, the one with the lowest code is named.
    const Result r = conexao().exec(
        QStringLiteral("select cli_001, cli_002 from clientes where emp_001 = :emp and cli_001 <> :cli "
                       "and replace(replace(replace(cli_004, '.', ''), ' ', ''), '-', '') = :doc order by cli_001 limit 1"),
        Params{{QStringLiteral("emp"), RecProj().iEmp},
               {QStringLiteral("cli"), qrCadastro.asInt(QStringLiteral("cli_001"))},
               {QStringLiteral("doc"), digitos}});
    if (r.isEmpty())
        return;
    const QString texto = QStringLiteral("O CPF/CNPJ informado já está cadastrado para o cliente: \r\n")
                          + r.field(0, 0).asString() + QStringLiteral(" - ") + r.field(0, 1).asString()
                          + QStringLiteral("\r\nDeseja continuar com o registro mesmo assim?");
    if (dialogs().message({texto, QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes}, this)
        == MsgResult::Yes)
        return;
    // Answering No empties the number and throws, so a caller such as btNovoSintegraClick goes no
    // further.
    qrCadastro.setValue(QStringLiteral("cli_004"), QVariant());
    throw Abort();
}

// Fills the address from the CEP typed. The code is compared as it is written, so it matches when
// the ceps table has it in the same form, with or without the dash. An unknown CEP is kept and the
// address stays as it was.
void TfrmDetalheCliente::cep_002Change()
{
    const QString cep = edCep->text();
    if (!qrCadastro.editando() || cep == qrCadastro.asString(QStringLiteral("cep_002")))
        return;
    qrCadastro.setValue(QStringLiteral("cep_002"), cep.isEmpty() ? QVariant() : QVariant(cep));
    if (cep.trimmed().isEmpty())
        return;
    const Result r = conexao().exec(QStringLiteral("select c.cid_001, c.cep_004, ci.cid_002 from ceps c "
                                                   "left join cidades ci on ci.cid_001 = c.cid_001 where c.cep_002 = :cep"),
                                    Params{{QStringLiteral("cep"), cep}});
    if (r.isEmpty())
        return;
    if (!r.field(0, 0).isNull()) {
        // Text set by code does not send editingFinished, so the reaction is called by hand; it
        // fills in the state as well. A CEP without a city skips this and keeps the code there
        // was.
        edCidade->setText(r.field(0, 0).asString());
        cid_001Change();
    }
    qrCadastro.setValue(QStringLiteral("cep_004"), r.field(0, 1).value());
    qrCadastro.setValue(QStringLiteral("cidade_desc"), r.field(0, 2).value());
}

// Turns the code typed into city, name and state. Text that is not a number becomes 0 in toInt and
// is looked up like any other code. An unknown code is emptied in the record and reported, and
// Abort stops the caller. An emptied box clears the code but leaves the name and state.
void TfrmDetalheCliente::cid_001Change()
{
    const QString texto = edCidade->text().trimmed();
    if (!qrCadastro.editando() || texto == qrCadastro.asString(QStringLiteral("cid_001")))
        return;
    if (texto.isEmpty()) {
        qrCadastro.setValue(QStringLiteral("cid_001"), QVariant());
        return;
    }
    const int id = texto.toInt();
    const Result r = conexao().exec(QStringLiteral("select ci.cid_002, e.est_003 from cidades ci "
                                                   "left join estados e on e.est_001 = ci.est_001 where ci.cid_001 = :id"),
                                    Params{{QStringLiteral("id"), id}});
    if (r.isEmpty()) {
        qrCadastro.setValue(QStringLiteral("cid_001"), QVariant());
        aviso(QStringLiteral("Cidade não encontrada(o)!"));
        throw Abort();
    }
    qrCadastro.setValue(QStringLiteral("cid_001"), id);
    qrCadastro.setValue(QStringLiteral("cidade_desc"), r.field(0, 0).value());
    qrCadastro.setValue(QStringLiteral("uf"), r.field(0, 1).value());
}

// Works as cid_001Change does, but looks among the neighbourhoods of the current company. The name
// is copied into the customer's own cep_003, so renaming a neighbourhood later does not change
// customers already stored.
void TfrmDetalheCliente::bai_001Change()
{
    const QString texto = edBairro->text().trimmed();
    if (!qrCadastro.editando() || texto == qrCadastro.asString(QStringLiteral("bai_001")))
        return;
    if (texto.isEmpty()) {
        qrCadastro.setValue(QStringLiteral("bai_001"), QVariant());
        return;
    }
    const int id = texto.toInt();
    QString nome;
    if (!BuscaCampo(nome, QStringLiteral("select bai_002 from bairro where bai_001 = :id and emp_001 = :emp"), {}, false,
                    Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}})) {
        qrCadastro.setValue(QStringLiteral("bai_001"), QVariant());
        aviso(QStringLiteral("Bairro não encontrada(o)!"));
        throw Abort();
    }
    qrCadastro.setValue(QStringLiteral("bai_001"), id);
    qrCadastro.setValue(QStringLiteral("cep_003"), nome);
}

// The status name in the record was worked out when the row was read and does not follow a change,
// so the name of the new status is asked for here. The buttons depend on the status too.
void TfrmDetalheCliente::sit_001Change()
{
    QString texto;
    const QVariant sit = qrCadastro.value(QStringLiteral("sit_001"));
    if (!vazio(sit))
        BuscaCampo(texto, QStringLiteral("select cast(fn_situacoes(:s) as varchar(100))"), {}, false,
                   Params{{QStringLiteral("s"), sit.toInt()}});
    lbStatus->setText(texto);
    lbStatusBloqueio->setText(texto);
    AtualizaBotoes();
}

// ---- lookups ----

void TfrmDetalheCliente::btBuscaCepClick()
{
    if (!qrCadastro.editando())
        return;
    // Nothing comes back when the search was closed without a choice, and the box then keeps its
    // text.
    if (const auto cep = BuscaCep(this)) {
        edCep->setText(*cep);
        cep_002Change();
    }
}

void TfrmDetalheCliente::btBuscaCidadeClick()
{
    if (!qrCadastro.editando())
        return;
    // The code chosen takes the same way as a typed one, so name and state are filled in by
    // cid_001Change.
    if (const auto cidade = BuscaCidade(this)) {
        edCidade->setText(*cidade);
        cid_001Change();
    }
}

void TfrmDetalheCliente::btBuscaBairroClick()
{
    if (!qrCadastro.editando())
        return;
    // Offers the active neighbourhoods of the company, showing positions 2 and 3 of the select,
    // name and fee. The condition goes in as an argument of its own, which is why the select has
    // no where.
    TfrmBuscaRegistro busca(this, QStringLiteral("select bai_001, emp_001, bai_002, bai_003 from bairro"), {2, 3},
                            {QStringLiteral("Bairro"), QStringLiteral("Taxa de entrega")}, 0, 0,
                            QStringLiteral(" sit_001 = 4 and emp_001 = ") + QString::number(RecProj().iEmp));
    dialogs().exec(&busca);
    // A Tag of 1 means that a row was chosen; otherwise the customer is left as it is.
    if (busca.Tag != 1)
        return;
    edBairro->setText(busca.valor_retorno.toString());
    bai_001Change();
}

void TfrmDetalheCliente::btIncluirBairroClick()
{
    if (!qrCadastro.editando())
        return;
    {
        // The block ends the life of the form before the search opens. The search follows even if
        // nothing was added, and the new neighbourhood is chosen in it like any other.
        TfrmDetalheBairro frm(this, 0);
        dialogs().exec(&frm);
    }
    btBuscaBairroClick();
}

void TfrmDetalheCliente::btEditarBairroClick()
{
    const int id = qrCadastro.asInt(QStringLiteral("bai_001"));
    if (!qrCadastro.editando() || id <= 0)
        return;
    {
        // The row must be loaded before the edit button can be pressed; this way the form appears
        // already in edit mode.
        TfrmDetalheBairro frm(this, id);
        frm.AbreCadastro();
        frm.btEditar->click();
        dialogs().exec(&frm);
    }
    QString nome;
    // The neighbourhood may have been renamed, and the code has not changed, so bai_001Change
    // would do nothing: the name is copied again here.
    if (BuscaCampo(nome, QStringLiteral("select bai_002 from bairro where bai_001 = :id and emp_001 = :emp"), {}, false,
                   Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}}))
        qrCadastro.setValue(QStringLiteral("cep_003"), nome);
}

void TfrmDetalheCliente::btBuscaConvenioClick()
{
    if (!qrCadastro.editando())
        return;
    TfrmBuscaRegistro busca(this, QStringLiteral("select id_convenio, descricao from convenio"), {0, 1},
                            {QStringLiteral("Código"), QStringLiteral("Descrição")}, 1, 0,
                            QStringLiteral(" id_empresa = ") + QString::number(RecProj().iEmp));
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    // Set directly, with no reaction needed: edConvenio is read-only, so the id comes from the
    // search and is known to exist.
    qrCadastro.setValue(QStringLiteral("id_convenio"), busca.valor_retorno.toInt());
    AtualizaConvenioDesc();
}

// ---- CNPJ registry ----

bool TfrmDetalheCliente::ObtemCaptcha()
{
    // Emptied first, so that a captcha from an earlier attempt cannot pass for the answer to this
    // one. The result is false when the dialog was cancelled.
    sCaptcha.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        TfrmCaptcha frm(this, registroCnpj());
        dialogs().exec(&frm);
        sCaptcha = frm.sCaptcha;
    } catch (...) {
        // Override cursors are stacked, so the one set above is taken back on this way out as well
        // as on the normal one; otherwise the wait cursor would stay on.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    return !sCaptcha.isEmpty();
}

bool TfrmDetalheCliente::ConsultaSintegra(const QString &cnpj)
{
    platform::CnpjRegistry *r = registroCnpj();
    bool ok = false;
    try {
        // The background work gets copies of the text and the pointer, and no access to the form.
        // A missing client, a refused query and an exception all leave ok false and end in the
        // same message.
        const QString captcha = sCaptcha;
        ok = r && emSegundoPlano([r, cnpj, captcha] { return r->Consulta(cnpj, captcha); });
    } catch (const std::exception &) {
        ok = false;
    }
    if (!ok) {
        aviso(QStringLiteral("Erro ao consultar SINTEGRA.\rTente Novamente!"));
        return false;
    }
    // Reached just when r is set, since ok needs it, and after the background call has given its
    // result. The answer is read from the client object itself.
    PreencheSintegra(*r);
    return true;
}

void TfrmDetalheCliente::btNovoSintegraClick()
{
    if (!btNovoSintegra->isEnabled())
        return;
    const std::optional<QString> cnpj =
        dialogs().prompt({QStringLiteral("Informe o CNPJ"), QStringLiteral("CNPJ:"), QString()}, this);
    // No value means that the question was cancelled, which ends quietly; OK with an empty box
    // gets a message.
    if (!cnpj)
        return;
    if (cnpj->isEmpty()) {
        aviso(QStringLiteral("CNPJ não informado!"));
        return;
    }
    btNovoClick();
    // Unlike a text box, the combo box does signal a change made by code, so tipo_pessoaChange
    // runs and applies the defaults for a company.
    cbTipoPessoa->setCurrentIndex(cbTipoPessoa->findData(QStringLiteral("J")));
    edCpfCnpj->setText(*cnpj);
    cli_004Change(); // No to the duplicate question ends here
    // Giving up the captcha is no error: the new record stays open with the CNPJ, to be filled in
    // by hand. A failed query has already shown its message and ends here.
    if (!registroCnpj())
        aviso(textoConsultaCnpjNaoConfigurada()); // the record keeps the typed CNPJ
    else if (ObtemCaptcha() && !ConsultaSintegra(*cnpj))
        return;
    pcPrincipal->setCurrentIndex(0);
    edNome->setFocus();
}

void TfrmDetalheCliente::btAtualizarSintegraClick()
{
    if (!qrCadastro.editando())
        return;
    // Goes into the record directly, so the duplicate question of cli_004Change is not asked for a
    // number that is only being refreshed.
    qrCadastro.setValue(QStringLiteral("cli_004"), edCpfCnpj->text());
    const QString cnpj = edCpfCnpj->text();
    if (cnpj.isEmpty())
        return;
    if (!registroCnpj()) {
        aviso(textoConsultaCnpjNaoConfigurada());
        return;
    }
    // The default answer is No, because the registry's data replaces what is in the record.
    if (dialogs().message({QStringLiteral("Confirma a atualização dos dados do cliente com os dados do Sintegra?"),
                           QStringLiteral("ATENÇÃO"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::No},
                          this)
        != MsgResult::Yes)
        return;
    if (ObtemCaptcha())
        ConsultaSintegra(cnpj);
}

// Copies the registry's answer into the record; nothing of the customer is saved until
// btSalvarClick. The order matters, as some reactions called here write columns that later lines
// set again.
void TfrmDetalheCliente::PreencheSintegra(const platform::CnpjRegistry &r)
{
    const auto texto = [](const QString &s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    edNome->setText(r.RazaoSocial);
    qrCadastro.setValue(QStringLiteral("cli_002"), texto(r.RazaoSocial));
    // Copies the name to cli_003 too, so the trade name has to be set after it.
    cli_002Change();
    qrCadastro.setValue(QStringLiteral("cli_003"), texto(r.Fantasia));
    qrCadastro.setValue(QStringLiteral("cep_004"), texto(r.Endereco));
    qrCadastro.setValue(QStringLiteral("cli_008"), texto(r.Numero));
    edCep->setText(r.CEP);
    // Comes after the street: if the CEP is in the local table, its street and city take the place
    // of the registry's. The state is set next, so the registry's prevails.
    cep_002Change();
    qrCadastro.setValue(QStringLiteral("uf"), texto(r.UF));
    // Up to two numbers: the second after " / ".
    qrCadastro.setValue(QStringLiteral("cli_012"), texto(semBrancos(r.Telefone.mid(0, 14))));
    // A number such as "(11) 2222-3333" has 14 characters and the separator 3, so the second one
    // starts at 17. It is stored without blanks, as "(11)2222-3333". With a single number mid
    // returns an empty text, stored as null.
    qrCadastro.setValue(QStringLiteral("cli_013"), texto(semBrancos(r.Telefone.mid(17, 14))));

    // Capitals and accents are ignored, so "SÃO JOSÉ" finds "Sao Jose". It is a function because
    // the search is repeated after an insert.
    const auto buscaBairro = [&r] {
        return conexao().exec(QStringLiteral("select bai_001, bai_002 from bairro where emp_001 = :emp "
                                             "and upper(unaccent(bai_002)) = upper(unaccent(:nome)) order by bai_001 limit 1"),
                              Params{{QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("nome"), r.Bairro}});
    };
    if (!r.Bairro.trimmed().isEmpty()) {
        Result b = buscaBairro();
        if (b.isEmpty()) {
            // An unknown neighbourhood is created as active with a fee of 0, its name cut to the
            // 60 characters that edBairro allows. This is written at once, ahead of the customer,
            // so cancelling the customer does not take it back.
            conexao().exec(QStringLiteral("insert into bairro (bai_001, emp_001, bai_002, bai_003, sit_001, usu_001_1, "
                                          "dat_001_1) values (:id, :emp, :nome, 0, 4, :usu, :agora)"),
                           Params{{QStringLiteral("id"), NovoId(QStringLiteral("bairro"), QStringLiteral("bai_001"),
                                                                RecProj().iEmp, QStringLiteral("emp_001"))},
                                  {QStringLiteral("emp"), RecProj().iEmp},
                                  {QStringLiteral("nome"), r.Bairro.left(60)},
                                  {QStringLiteral("usu"), RecProj().iUsuario},
                                  {QStringLiteral("agora"), agora()}});
            b = buscaBairro();
        }
        if (!b.isEmpty()) {
            qrCadastro.setValue(QStringLiteral("bai_001"), b.field(0, 0).asInt());
            qrCadastro.setValue(QStringLiteral("cep_003"), b.field(0, 1).asString());
        }
    }
    // Name and state together, because cities in different states can share a name. A city that is
    // not found is not created, and the record keeps the city found through the CEP, if any.
    const Result c = conexao().exec(QStringLiteral("select c.cid_001, c.cid_002 from cidades c join estados e "
                                                   "on e.est_001 = c.est_001 where upper(unaccent(c.cid_002)) = "
                                                   "upper(unaccent(:nome)) and e.est_003 = :uf order by c.cid_001 limit 1"),
                                    Params{{QStringLiteral("nome"), r.Cidade}, {QStringLiteral("uf"), r.UF}});
    if (!c.isEmpty()) {
        qrCadastro.setValue(QStringLiteral("cid_001"), c.field(0, 0).asInt());
        qrCadastro.setValue(QStringLiteral("cidade_desc"), c.field(0, 1).asString());
    }
}

// ---- list and printed list ----

ListaTabelaUnica listaCliente(ListaTabelaUnica l)
{
    // Position 1 of the select is not offered. The default index counts inside this list, so 1 is
    // position 2.
    l.camposFiltro = {0, 2, 3, 4, 5, 6};
    l.indicePadraoFiltro = 1; // "Nome"
    return l;
}

TfrmConsCliente::TfrmConsCliente(QWidget *owner, const ListaTabelaUnica &l)
    : TfrmModeloConsultaTabelaUnica(owner, l.sql, l.camposVisiveis, l.camposFiltro, l.descricoes, l.indicePadraoFiltro,
                                    l.filtroWhere)
{
    setWindowTitle(QStringLiteral("Clientes"));
    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    conecta(btNovo, this, &TfrmConsCliente::btNovoClick);
    conecta(btAbrirRegistro, this, &TfrmConsCliente::btAbrirRegistroClick);
    conecta(btImprimir, this, &TfrmConsCliente::btImprimirClick);
}

void TfrmConsCliente::btNovoClick()
{
    abreDetalhe<TfrmDetalheCliente>(this, 0);
}

void TfrmConsCliente::btAbrirRegistroClick()
{
    // Without a current row there is no id, and 0 would open the form on a new customer.
    const int id = valorAtual(QStringLiteral("cli_001")).toInt();
    if (id != 0)
        abreDetalhe<TfrmDetalheCliente>(this, id);
}

void TfrmConsCliente::btImprimirClick()
{
    // Declared before the report, which keeps a pointer to it, so that it is destroyed after the
    // report.
    const QueryDataSource dados(dadosRelatorioClientes(conexao()));
    const std::unique_ptr<reports::Report> r = relatorioClientes(&dados);
    reports::PreviewOptions o;
    o.title = QStringLiteral("RELATÓRIO DE TODOS OS CLIENTES");
    reports::showPreview(r->prepare(), o);
}

// The select has no company condition, so the customers of all companies are printed. The code as
// second key gives customers with the same name a fixed order.
Result dadosRelatorioClientes(Connection &c)
{
    return c.exec(QStringLiteral("select cli_001, cli_002, cli_012, celular1 from clientes order by cli_002, cli_001"));
}

// Lays the report out on A4: a title, headings, one line per row of dados and the number of rows
// at the end. The report does not own dados; the caller keeps it alive until the report has been
// prepared.
std::unique_ptr<reports::Report> relatorioClientes(const reports::DataSource *dados)
{
    using namespace reports;
    auto r = std::make_unique<Report>();
    r->page = PageSetup::a4();
    r->title = QStringLiteral("RELATÓRIO DE TODOS OS CLIENTES");
    FontSpec titulo;
    titulo.size = 12;
    titulo.bold = true;
    FontSpec negrito;
    negrito.bold = true;
    r->titleBand().height = 30;
    Label &t = r->titleBand().add<Label>(QStringLiteral("lbTitulo"), {0, 0, 718, 24});
    t.text = QStringLiteral("RELATÓRIO DE TODOS OS CLIENTES");
    t.font = titulo;
    t.textAlign = Qt::AlignHCenter | Qt::AlignVCenter;
    // Each rectangle serves for both the heading and the value, which keeps them aligned. There
    // are 10 units between columns, and the last one ends at 590 + 128 = 718, the width of the
    // title.
    const QList<QPair<QString, QRectF>> colunas{{QStringLiteral("Código"), {0, 0, 70, 16}},
                                               {QStringLiteral("Nome"), {80, 0, 360, 16}},
                                               {QStringLiteral("Telefone"), {450, 0, 130, 16}},
                                               {QStringLiteral("Celular"), {590, 0, 128, 16}}};
    // In the same order as colunas: the loop pairs them by position, so a new column needs an
    // entry in both.
    const QStringList campos{QStringLiteral("cli_001"), QStringLiteral("cli_002"), QStringLiteral("cli_012"),
                             QStringLiteral("celular1")};
    r->columnHeader().height = 20;
    DataSection &d = r->addData(QStringLiteral("dados"), dados);
    d.detail.height = 16;
    for (int i = 0; i < colunas.size(); ++i) {
        Label &h = r->columnHeader().add<Label>(QStringLiteral("lbCab%1").arg(i), colunas[i].second);
        h.text = colunas[i].first;
        h.font = negrito;
        Label &v = d.detail.add<Label>(QStringLiteral("lbCampo%1").arg(i), colunas[i].second);
        // A column name in brackets is a placeholder, as "[cli_002]", which is replaced by the
        // value of the row being printed.
        v.text = QLatin1Char('[') + campos[i] + QLatin1Char(']');
    }
    r->summary().height = 24;
    Label &q = r->summary().add<Label>(QStringLiteral("lbQuantidade"), {0, 4, 300, 16});
    q.text = QStringLiteral("Quantidade: [COUNT]");
    q.font = negrito;
    return r;
}

} // namespace registers
