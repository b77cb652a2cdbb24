/*
 * Implements the edit form for one payment method and the list window that opens it. The
 * constructor builds the widgets, binds them to columns of the formapgto record and connects the
 * handlers; from then on AplicaEstado derives what is visible and enabled from the edit state and
 * the check boxes. Bank account and ledger account codes are checked against the database when
 * their field is left, picked from a search or loaded. Saving passes two gates: btSalvarClick
 * checks the widgets for the card and fiscal rules, and qrCadastroBeforePost checks the record's
 * values for the credit-account rules.
 */
#include "registers/uFormaPgto.h"

#include "core/Funcao_DB.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace registers {

using namespace core;

namespace {

// Fiscal payment codes of the SAT and NFC-e layouts.
constexpr int kSfiDinheiro = 1, kSfiCreditoLoja = 5;

// Builds a combo box whose entries carry the stored value as item data. The form reads and selects
// by that data, not by position, so entries can be reordered without changing what is saved. Qt
// selects the first entry added to an empty box, which is why the optional lists are set to index
// -1 afterwards.
QComboBox *lista(QWidget *parent, std::initializer_list<std::pair<const char *, QVariant>> itens)
{
    auto *cb = new QComboBox(parent);
    for (const auto &i : itens)
        cb->addItem(QString::fromUtf8(i.first), i.second);
    return cb;
}

// Shows the message, puts the focus on the offending field and then throws, so it does not return.
// Callers rely on that: btSalvarClick dereferences the parsed fee straight after a refusal branch
// that has no return of its own.
void alerta(const QString &texto, QWidget *campo)
{
    aviso(texto, QStringLiteral("alerta"));
    if (campo)
        campo->setFocus();
    throw Abort();
}

// A lookup of the company's live rows; the chosen id, or nothing.
std::optional<int> busca(QWidget *owner, const QString &sql, const QStringList &legendas, const QString &onde)
{
    // Marks as many leading columns visible as there are captions: four captions give columns 0,
    // 1, 2 and 3. The captions must therefore follow the column order of the select.
    QVector<int> visiveis;
    for (int i = 0; i < legendas.size(); ++i)
        visiveis << i;
    TfrmBuscaRegistro b(owner, sql, visiveis, legendas, 1, 0, onde);
    dialogs().exec(&b);
    // Only a Tag of 1 counts as a choice; any other value gives an empty result, which callers
    // take as "leave the field alone".
    if (b.Tag != 1)
        return std::nullopt;
    return b.valor_retorno.toInt();
}

} // namespace

TfrmDetalheFormaPgto::TfrmDetalheFormaPgto(QWidget *owner, int id_formapgto)
    : TfrmCadastroRegras(owner, QStringLiteral("for_001"), QStringLiteral("sit_001"), id_formapgto, true, true, true)
{
    setWindowTitle(QStringLiteral("Cadastro de Forma de Pagamento"));
    // The PIX client secret is never read back: it is written only when a new one is typed.
    DefineCadastro(SelectSemSegredos(QStringLiteral("formapgto"), {QStringLiteral("pix_client_secret")},
                                     QStringLiteral("for_001 = :for_001 and emp_001 = :id_empresa")),
                   QStringLiteral("formapgto"), QStringLiteral("emp_001"));
    auto *layout = new QVBoxLayout(pnPrincipal);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    edCodigo = new QLineEdit(pnPrincipal);
    edDescricao = new QLineEdit(pnPrincipal);
    edDescricao->setMaxLength(40);
    edDataCadastro = new QLineEdit(pnPrincipal);
    edDataCadastro->setReadOnly(true);
    // The numbers are what sfi_codigo stores. The entries for 1 and 5 must keep the values of
    // kSfiDinheiro and kSfiCreditoLoja, because the credit-account rules look them up by number.
    cbSfiCodigo = lista(pnPrincipal, {{"Dinheiro", 1}, {"Cheque", 2}, {"Cartão de Crédito", 3}, {"Cartão de Débito", 4},
                                      {"Crédito Loja", 5}, {"Vale Alimentação", 6}, {"Vale Refeição", 7},
                                      {"Vale Presente", 8}, {"Vale Combustível", 9}, {"Outros", 10}});
    edCodigoEcf = new QSpinBox(pnPrincipal);
    edCodigoEcf->setRange(0, 99);
    cbBandeira = lista(pnPrincipal, {{"Visa", "V"}, {"MasterCard", "M"}, {"American Express", "A"}, {"Sorocred", "S"},
                                     {"DinersClub", "D"}, {"Elo", "E"}, {"Hipercard", "H"}, {"Aura", "R"},
                                     {"Cabal", "C"}, {"Outro", "O"}});
    ckDevolucao = new QCheckBox(QStringLiteral("Tipo Devolução"), pnPrincipal);
    ckTef = new QCheckBox(QStringLiteral("Utiliza TEF"), pnPrincipal);
    ckEmiteFiscal = new QCheckBox(QStringLiteral("Emite cupom fiscal"), pnPrincipal);
    // Value 0 stands for no fiscal type. AplicaEstado resets to it, new records start with it and
    // btSalvarClick refuses it while the coupon box is ticked.
    cbTipoFiscal = lista(pnPrincipal, {{"", 0}, {"SAT", 1}, {"ECF", 2}, {"NFCE", 3}});
    edIfood = new QLineEdit(pnPrincipal);
    edIfood->setMaxLength(10);
    cbIndPagamento = lista(pnPrincipal, {{"À Vista", "V"}, {"À Prazo", "P"}});
    // Undoes the automatic selection of the first entry, so a method without an indicator does not
    // appear as "À Vista".
    cbIndPagamento->setCurrentIndex(-1);
    auto *lbDescricao = new QLabel(QStringLiteral("Descrição"), pnPrincipal);
    form->addRow(QStringLiteral("Código"), edCodigo);
    form->addRow(lbDescricao, edDescricao);
    form->addRow(QStringLiteral("Data Cadastro"), edDataCadastro);
    form->addRow(QStringLiteral("Tipo de forma de pagamento (SAT)"), cbSfiCodigo);
    form->addRow(QStringLiteral("Código ECF"), edCodigoEcf);
    form->addRow(QStringLiteral("Bandeira do cartão"), cbBandeira);
    form->addRow(QString(), ckDevolucao);
    form->addRow(QString(), ckTef);
    // The check box itself takes the label position of the row, which puts the type list it
    // controls right beside it.
    form->addRow(ckEmiteFiscal, cbTipoFiscal);
    form->addRow(QStringLiteral("Ifood"), edIfood);
    form->addRow(QStringLiteral("Indicador de Pagamento"), cbIndPagamento);
    Campo_Obrigatorio({lbDescricao});

    pcConfig = new QTabWidget(pnPrincipal);
    layout->addWidget(pcConfig);
    auto *tsCartao = new QWidget(pcConfig);
    auto *fc = new QFormLayout(tsCartao);
    ckControleCartao = new QCheckBox(
        QStringLiteral("Marque essa opção para habilitar o recebimento do cartão em sua conta corrente"), tsCartao);
    edContaCorrente = new QLineEdit(tsCartao);
    btBuscaContaCorrente = new QPushButton(QStringLiteral("..."), tsCartao);
    // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press this
    // one and open the search.
    btBuscaContaCorrente->setAutoDefault(false);
    lbContaCorrente = new QLabel(tsCartao);
    edTaxaCartao = new CampoNumero(tsCartao, QStringLiteral("Taxa do cartão"), TipoNumero::Percentual, 2);
    edTaxaCartao->setAceitaVazio(true); // no card control: no fee
    edPrazoCartao = new QLineEdit(tsCartao);
    fc->addRow(ckControleCartao);
    fc->addRow(QStringLiteral("Conta corrente"), edContaCorrente);
    fc->addRow(btBuscaContaCorrente, lbContaCorrente);
    fc->addRow(QStringLiteral("Taxa do cartão"), edTaxaCartao);
    fc->addRow(QStringLiteral("Prazo"), edPrazoCartao);
    pcConfig->addTab(tsCartao, QStringLiteral("Config. Cartão"));

    auto *tsPix = new QWidget(pcConfig);
    auto *fp = new QFormLayout(tsPix);
    ckPix = new QCheckBox(QStringLiteral("PIX Integrado"), tsPix);
    edPixClientId = new QLineEdit(tsPix);
    edPixClientId->setMaxLength(1000);
    edPixClientSecret = new QLineEdit(tsPix);
    edPixClientSecret->setMaxLength(1000);
    cbPixPsp = lista(tsPix, {{"Banco do Brasil", "BB"}, {"Itaú", "ITAU"}, {"Santander", "SANTANDER"},
                             {"Sicredi", "SICREDI"}, {"Sicoob", "SICOOB"}, {"Inter", "INTER"}, {"Outro", "OUTRO"}});
    cbPixPsp->setCurrentIndex(-1);
    cbPixAmbiente = lista(tsPix, {{"Produção", "PRODUCAO"}, {"Homologação", "HOMOLOGACAO"}});
    cbPixAmbiente->setCurrentIndex(-1);
    edPixCertificado = new QLineEdit(tsPix);
    edPixCertificado->setMaxLength(1000);
    edPixChave = new QLineEdit(tsPix);
    edPixChave->setMaxLength(250);
    cbPixTipoChave = lista(tsPix, {{"Jurídica", "J"}, {"Física", "F"}});
    cbPixTipoChave->setCurrentIndex(-1);
    fp->addRow(ckPix);
    fp->addRow(QStringLiteral("Client ID"), edPixClientId);
    fp->addRow(QStringLiteral("Client Secret"), edPixClientSecret);
    fp->addRow(QStringLiteral("PSP"), cbPixPsp);
    fp->addRow(QStringLiteral("Ambiente"), cbPixAmbiente);
    fp->addRow(QStringLiteral("Certificado"), edPixCertificado);
    fp->addRow(QStringLiteral("CHAVE PIX"), edPixChave);
    fp->addRow(QStringLiteral("Tipo de Chave"), cbPixTipoChave);
    pcConfig->addTab(tsPix, QStringLiteral("Config. PIX"));

    auto *tsFiado = new QWidget(pcConfig);
    auto *ff = new QFormLayout(tsFiado);
    ckFiado = new QCheckBox(QStringLiteral("Tipo Fiado"), tsFiado);
    edConta = new QLineEdit(tsFiado);
    btBuscaConta = new QPushButton(QStringLiteral("..."), tsFiado);
    btBuscaConta->setAutoDefault(false);
    lbConta = new QLabel(tsFiado);
    ff->addRow(ckFiado);
    ff->addRow(QStringLiteral("Conta"), edConta);
    ff->addRow(btBuscaConta, lbConta);
    pcConfig->addTab(tsFiado, QStringLiteral("Config. Crédito Loja(FIADO)"));

    Vincula(edCodigo, QStringLiteral("for_001"));
    Vincula(edDescricao, QStringLiteral("for_002"), QStringLiteral("Descrição"), true);
    MostraDataHora(*this, edDataCadastro, QStringLiteral("dat_001_1"));
    Vincula(cbSfiCodigo, QStringLiteral("sfi_codigo"), QStringLiteral("Tipo de forma de pagamento (SAT)"), true);
    Vincula(edCodigoEcf, QStringLiteral("codigo_ecf"), QStringLiteral("Código ECF"), true);
    Vincula(cbBandeira, QStringLiteral("bandeira_cartao"));
    Vincula(ckDevolucao, QStringLiteral("b_devolucao"));
    Vincula(ckTef, QStringLiteral("b_tef"));
    Vincula(ckEmiteFiscal, QStringLiteral("emite_fiscal"));
    Vincula(cbTipoFiscal, QStringLiteral("tipo_fiscal"));
    Vincula(edIfood, QStringLiteral("ref_ifood"));
    Vincula(cbIndPagamento, QStringLiteral("indpagamento"));
    Vincula(ckControleCartao, QStringLiteral("utiliza_controle_cartao"));
    Vincula(edContaCorrente, QStringLiteral("id_contacorrente"));
    Vincula(edTaxaCartao, QStringLiteral("taxa_cartao"));
    Vincula(edPrazoCartao, QStringLiteral("prazo_cartao"));
    Vincula(ckPix, QStringLiteral("pix"));
    Vincula(edPixClientId, QStringLiteral("pix_client_id"));
    Vincula(cbPixPsp, QStringLiteral("pix_psp"));
    Vincula(cbPixAmbiente, QStringLiteral("pix_ambiente"));
    Vincula(edPixCertificado, QStringLiteral("pix_certificado"));
    Vincula(edPixChave, QStringLiteral("pix_chave"));
    Vincula(cbPixTipoChave, QStringLiteral("pix_tipochave"));
    Vincula(ckFiado, QStringLiteral("b_fiado"));
    Vincula(edConta, QStringLiteral("id_conta"));
    // This column is left out of the select above, so it needs its own kind of binding; an
    // ordinary Vincula would refer to a value that was not loaded. Keep the column name the same
    // in both places.
    VinculaSegredo(*this, edPixClientSecret, QStringLiteral("pix_client_secret"));
    edCodigo->setReadOnly(true);

    // Connected to clicked, not toggled: clicked fires for user action only, so setChecked calls
    // made by AplicaEstado do not run these handlers again.
    connect(ckEmiteFiscal, &QCheckBox::clicked, this, [this] { guarded([this] { ckEmiteFiscalClick(); }); });
    connect(ckControleCartao, &QCheckBox::clicked, this, [this] { guarded([this] { ckControleCartaoClick(); }); });
    // Ticking the box changes the type only if it is cash: 1 becomes 5, while 3 stays 3. Unticking
    // does not bring the former type back.
    connect(ckFiado, &QCheckBox::clicked, this, [this] {
        // A credit-account sale brings no money into the drawer: its fiscal type becomes "Crédito Loja".
        if (qrCadastro.editando() && ckFiado->isChecked() && cbSfiCodigo->currentData().toInt() == kSfiDinheiro)
            cbSfiCodigo->setCurrentIndex(cbSfiCodigo->findData(kSfiCreditoLoja));
        AplicaEstado();
    });
    conecta(btBuscaContaCorrente, this, &TfrmDetalheFormaPgto::btBuscaContaCorrenteClick);
    // Lets eventFilter see mouse presses on the field, so that clicking it opens the account
    // search.
    edContaCorrente->installEventFilter(this);
    connect(edContaCorrente, &QLineEdit::editingFinished, this, [this] { guarded([this] { edContaCorrenteExit(); }); });
    conecta(btBuscaConta, this, &TfrmDetalheFormaPgto::btBuscaContaClick);
    connect(edConta, &QLineEdit::editingFinished, this, [this] { guarded([this] { edContaExit(); }); });
    // The labels with the account names are not bound to a column, so they are looked up again
    // whenever the record's values are loaded. The ledger account is looked up without a warning,
    // since nobody has typed anything yet.
    connect(&qrCadastro, &RegistroTabela::valoresCarregados, this, [this] {
        edContaCorrenteExit();
        MostraConta(false);
    });
    // Read once, so AplicaEstado and the save check use the same answer while the form is open. A
    // change of the setting reaches only forms opened later.
    m_fiscal = settings_print::chaves::CKOCULTAR_MENU_FISCAL.ler();
    teclas()->enterComoTab = true;
    AcompanhaEstado();
}

void TfrmDetalheFormaPgto::qrCadastroNewRecord()
{
    // The form's query finds a record by for_001 together with emp_001, so the new number is
    // requested for the current company.
    qrCadastro.setValue(QStringLiteral("for_001"), NovoId(QStringLiteral("formapgto"), QStringLiteral("for_001"),
                                                          RecProj().iEmp, QStringLiteral("emp_001")));
    qrCadastro.setValue(QStringLiteral("dat_001_1"), agora());
    qrCadastro.setValue(QStringLiteral("usu_001_1"), RecProj().iUsuario);
    // The same status number that the account lookups in this form filter on.
    qrCadastro.setValue(QStringLiteral("sit_001"), 4);
    // Selects "Outro" in the card brand list.
    qrCadastro.setValue(QStringLiteral("bandeira_cartao"), QStringLiteral("O"));
    qrCadastro.setValue(QStringLiteral("codigo_ecf"), 1);
    qrCadastro.setValue(QStringLiteral("sfi_codigo"), 1); // the table's default
    // Gives the flags a definite false instead of leaving them null in a new record.
    for (const char *c : {"b_fiado", "b_devolucao", "b_tef", "pix", "utiliza_controle_cartao", "emite_fiscal"})
        qrCadastro.setValue(QString::fromLatin1(c), false);
    qrCadastro.setValue(QStringLiteral("tipo_fiscal"), 0);
}

// Brings the widgets into line with the edit state and the check boxes. It changes values only
// while the record is being edited, so browsing an old record leaves its data as stored. Repeating
// the call is harmless: once the values agree, a second run finds nothing to reset.
void TfrmDetalheFormaPgto::AplicaEstado()
{
    const bool editando = qrCadastro.editando();
    // The fiscal coupon choice is offered only with the fiscal menu hidden; otherwise the route chooser decides.
    ckEmiteFiscal->setVisible(m_fiscal);
    // A fiscal type may not remain without a ticked coupon box. With the box unticked, a record
    // that holds type 3 goes back to 0; when m_fiscal is false, type 1 is reset even if the box
    // was ticked, and the box is cleared as well.
    if (editando && (!m_fiscal || !ckEmiteFiscal->isChecked()) && cbTipoFiscal->currentData().toInt() != 0) {
        if (!m_fiscal)
            ckEmiteFiscal->setChecked(false);
        cbTipoFiscal->setCurrentIndex(cbTipoFiscal->findData(0));
    }
    // Still needed after the block above, which is skipped when the type is already 0: a ticked
    // box with type 0 is cleared here.
    if (editando && !m_fiscal)
        ckEmiteFiscal->setChecked(false);
    // Must come after the resets, since it reads the final state of the box.
    cbTipoFiscal->setVisible(m_fiscal && ckEmiteFiscal->isChecked());
    const bool cartao = editando && ckControleCartao->isChecked();
    // The casts give the elements one common type; a braced list of different pointer types cannot
    // be deduced in a range-for.
    for (QWidget *w : {static_cast<QWidget *>(edContaCorrente), static_cast<QWidget *>(edTaxaCartao),
                       static_cast<QWidget *>(edPrazoCartao), static_cast<QWidget *>(btBuscaContaCorrente)})
        w->setEnabled(cartao);
    edConta->setEnabled(editando && ckFiado->isChecked());
    btBuscaConta->setEnabled(editando && ckFiado->isChecked());
}

// Unticking drops the chosen type at once. Ticking leaves the type at 0, and btSalvarClick then
// insists on a choice.
void TfrmDetalheFormaPgto::ckEmiteFiscalClick()
{
    if (qrCadastro.editando() && !ckEmiteFiscal->isChecked())
        cbTipoFiscal->setCurrentIndex(cbTipoFiscal->findData(0));
    AplicaEstado();
}

// Turning card control off discards account, fee and term, so no leftovers are saved with a
// disabled section. Ticking the box again does not restore them.
void TfrmDetalheFormaPgto::ckControleCartaoClick()
{
    if (qrCadastro.editando() && !ckControleCartao->isChecked()) {
        edContaCorrente->clear();
        edTaxaCartao->clear();
        edPrazoCartao->clear();
        // Cleared by hand because QLineEdit::clear does not emit editingFinished, so
        // edContaCorrenteExit would not run and the old account name would stay on screen.
        lbContaCorrente->clear();
    }
    AplicaEstado();
}

void TfrmDetalheFormaPgto::btBuscaContaCorrenteClick()
{
    if (!edContaCorrente->isEnabled())
        return;
    // The search applies the same company and status conditions as edContaCorrenteExit, so a row
    // picked here is also found by the check that follows.
    const auto id = busca(this, QStringLiteral("select id_contacorrente, banco, conta, titular from contacorrente"),
                          {QStringLiteral("Código"), QStringLiteral("Banco"), QStringLiteral("Conta"), QStringLiteral("Titular")},
                          QStringLiteral("id_empresa = %1 and id_situacao = 4").arg(RecProj().iEmp));
    if (!id)
        return;
    edContaCorrente->setText(QString::number(*id));
    // setText does not emit editingFinished either; the direct call checks the chosen id and fills
    // the label.
    edContaCorrenteExit();
}

// Opens the search on a mouse press in the enabled account field. The press is not swallowed: the
// base class still gets the event and decides the result.
bool TfrmDetalheFormaPgto::eventFilter(QObject *obj, QEvent *ev)
{
    if (obj == edContaCorrente && ev->type() == QEvent::MouseButtonPress && edContaCorrente->isEnabled())
        guarded([this] { btBuscaContaCorrenteClick(); });
    return TfrmCadastroRegras::eventFilter(obj, ev);
}

// Checks the typed account and shows its name. It runs when the field is left, after a search and
// after a load, so each failure is handled according to the edit state. An empty field is valid
// and only clears the label.
void TfrmDetalheFormaPgto::edContaCorrenteExit()
{
    const QString texto = edContaCorrente->text().trimmed();
    if (texto.isEmpty()) {
        lbContaCorrente->clear();
        return;
    }
    bool ok = false;
    // Fails for text such as "12a" and for numbers above 2147483647. The text stays in the field
    // so that the user can correct it.
    const int id = texto.toInt(&ok);
    if (!ok) {
        lbContaCorrente->clear();
        aviso(QStringLiteral("Código da conta bancária inválido!"));
        return;
    }
    const Result r = conexao().exec(QStringLiteral("select banco, agencia, conta from contacorrente where "
                                                   "id_contacorrente = :id and id_empresa = :emp and id_situacao = 4"),
                                    Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        lbContaCorrente->clear();
        // Only an edit in progress loses the code. While browsing, an account that no longer meets
        // the conditions just shows no name, and the stored number stays in the field.
        if (qrCadastro.editando()) {
            edContaCorrente->clear();
            aviso(QStringLiteral("Conta corrente não encontrado!"));
            edContaCorrente->setFocus();
        }
        return;
    }
    // Bank 001, branch 1234 and account 5678 read "001  - 1234  - 5678".
    lbContaCorrente->setText(r.field(0, 0).asString() + QStringLiteral("  - ") + r.field(0, 1).asString()
                             + QStringLiteral("  - ") + r.field(0, 2).asString());
}

// Shows the name of the ledger account and tells whether the code is acceptable. An empty code
// counts as acceptable, because the account is required only for credit-account methods, and
// qrCadastroBeforePost checks that. The caller decides through avisa whether a failed lookup may
// warn.
bool TfrmDetalheFormaPgto::MostraConta(bool avisa)
{
    const QString texto = edConta->text().trimmed();
    // Cleared before the early return, so emptying the field also removes the former name.
    lbConta->clear();
    if (texto.isEmpty())
        return true;
    QString descricao;
    const bool achou = BuscaCampo(descricao,
                                  QStringLiteral("select descricao from conta where id_conta = :id and id_empresa = :emp "
                                                 "and id_situacao = 4"),
                                  QStringLiteral("Conta"), avisa,
                                  Params{{QStringLiteral("id"), texto.toInt()}, {QStringLiteral("emp"), RecProj().iEmp}});
    lbConta->setText(descricao);
    return achou;
}

void TfrmDetalheFormaPgto::edContaExit()
{
    // MostraConta stands first so that the label is refreshed in every case; the rejected code is
    // cleared only while editing.
    if (!MostraConta(qrCadastro.editando()) && qrCadastro.editando()) {
        edConta->clear();
        edConta->setFocus();
    }
}

void TfrmDetalheFormaPgto::btBuscaContaClick()
{
    if (!edConta->isEnabled())
        return;
    const auto id = busca(this,
                          QStringLiteral("select id_conta, descricao, cast(fn_situacoes(id_situacao) as varchar(100)) "
                                         "as status from conta"),
                          {QStringLiteral("Código"), QStringLiteral("Conta"), QStringLiteral("Status")},
                          QStringLiteral("id_empresa = %1 and id_situacao = 4").arg(RecProj().iEmp));
    if (!id)
        return;
    edConta->setText(QString::number(*id));
    edContaExit();
}

void TfrmDetalheFormaPgto::btSalvarClick()
{
    if (!qrCadastro.editando())
        return;
    // Moving the focus makes the field being edited emit editingFinished first. An invalid account
    // code is thus dealt with by its exit handler before the checks below read the widgets, even
    // if saving was started from the keyboard.
    btSalvar->setFocus();
    if (ckControleCartao->isChecked()) {
        // The field accepts an empty value, so emptiness has to be refused here, before the text
        // is parsed.
        if (edTaxaCartao->text().trimmed().isEmpty())
            alerta(QStringLiteral("O valor da taxa de cartão não pode ser vazio"), edTaxaCartao);
        // A fee that does not read is refused naming the field; a minus reads here and meets the rule below.
        QString motivo;
        const auto taxa = leNumero(edTaxaCartao->text(), edTaxaCartao->formato().comSinal(), edTaxaCartao->campo(), &motivo);
        if (!taxa)
            alerta(motivo, edTaxaCartao);
        if (*taxa <= Currency())
            alerta(QStringLiteral("O valor da taxa de cartão não pode ser menor ou iqual a 0"), edTaxaCartao);
        // toInt gives 0 for an empty or non-numeric text, so "30 dias" is refused here along with
        // 0 and negative terms.
        if (edPrazoCartao->text().trimmed().toInt() <= 0)
            alerta(QStringLiteral("O prazo de cartão não pode ser menor ou iqual a 0"), edPrazoCartao);
        if (edContaCorrente->text().trimmed().isEmpty())
            alerta(QStringLiteral("Conta corrente não pode ser vazio"), edContaCorrente);
        // Completes the check against zero above: 0.50 passes that one and is refused here, as is
        // 99.01, while 1 and 99 themselves are accepted.
        if (*taxa < Currency::fromString(QStringLiteral("1")) || *taxa > Currency::fromString(QStringLiteral("99")))
            alerta(QStringLiteral("A taxa do cartão deve estar entre 1 e 99!"), edTaxaCartao);
        if (edPrazoCartao->text().trimmed().toInt() > 100)
            alerta(QStringLiteral("O prazo do cartão deve estar entre 1 e 100!"), edPrazoCartao);
    }
    // Returns without calling the base save, so the record stays in edit mode with the type list
    // focused.
    if (m_fiscal && ckEmiteFiscal->isChecked() && cbTipoFiscal->currentData().toInt() == 0) {
        aviso(QStringLiteral("Por favor selecione uma opção válida: SAT, ECF ou NFC-e"));
        cbTipoFiscal->setFocus();
        return;
    }
    TfrmCadastroRegras::btSalvarClick();
}

// Last check before the record is written, after the base class's own. It reads the record's
// values and not the widgets; throwing Abort keeps the record from being posted.
void TfrmDetalheFormaPgto::qrCadastroBeforePost()
{
    TfrmModeloCadastroSimples::qrCadastroBeforePost();
    if (qrCadastro.value(QStringLiteral("b_fiado")).toBool() && qrCadastro.value(QStringLiteral("id_conta")).isNull()) {
        aviso(QStringLiteral("Informe o tipo de conta para Fiado!"));
        edConta->setFocus();
        throw Abort();
    }
    // The click handler replaces cash only at the moment the box is ticked. The user can still
    // pick "Dinheiro" afterwards, so the combination is tested again here: type 1 is refused, type
    // 5 passes.
    if (qrCadastro.value(QStringLiteral("b_fiado")).toBool() && qrCadastro.value(QStringLiteral("sfi_codigo")).toInt() == kSfiDinheiro) {
        aviso(QStringLiteral("Uma forma de pagamento do tipo Fiado não pode ter o tipo de forma de pagamento (SAT) \"Dinheiro\": "
                             "a venda fiado não entra em dinheiro no caixa. Escolha \"Crédito Loja\"."));
        cbSfiCodigo->setFocus();
        throw Abort();
    }
}

// Hands the base list a factory that builds the edit form for a given id. The unique_ptr passes
// ownership of each form to whoever calls the factory.
TfrmConsFormaPgto::TfrmConsFormaPgto(QWidget *owner, const ListaTabelaUnica &lista)
    : TfrmConsCadastro(owner, lista, QStringLiteral("Formas de Pagamento"), QStringLiteral("for_001"),
                       [](QWidget *o, int id) { return std::make_unique<TfrmDetalheFormaPgto>(o, id); })
{
}

} // namespace registers
