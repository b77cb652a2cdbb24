/*
 * Asks who is acting and hands the answer back in public fields for the opener to read once the
 * dialog closes. The constructor loads the users and builds the screen, a tile touch stores the
 * choice in m_atual, and btConfirmaClick checks it before copying it to id_garcom. The mode
 * decides which parts show and which checks run. Results count only when Tag is 1, because a
 * refused confirmation may already have filled the couvert counts.
 */
#include "tables/uVendaTouchAbertura.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/PasswordDigest.h"
#include "core/Projeto.h"
#include "core/TecladoTouch.h"
#include "tables/TecladoNumerico.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tables {

using namespace core;

namespace {

// A count field: empty is 0, anything that is no whole number is nothing.
std::optional<int> contagem(const QLineEdit *ed)
{
    const QString t = ed->text().trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    // The validator lets through any run of digits, so a number too large for an int, such as
    // 99999999999, still reaches this point and comes back as nothing.
    const int n = t.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

// The user query runs before any widget is made, so Abort on an empty list leaves no half-built
// screen. The listed ids are also the tile ids that selecionaGarcom receives.
TfrmVendaTouchAbertura::TfrmVendaTouchAbertura(QWidget *owner, bool exige_senha, bool exige_couvert, int modo,
                                               std::optional<core::Permissao> permissao)
    : TfrmModelo(owner), b_exige_senha_garcom(exige_senha), b_exige_couvert(exige_couvert), modo_tela(modo),
      campo_permissao_usuario(std::move(permissao))
{
    // Waiters only, except when a permission is confirmed.
    const Result r = conexao().exec(
        QStringLiteral("select usu_001 as id_garcom, usu_002 as nome_gacom from usuarios where sit_001 = 4 %1 order by usu_002, usu_001")
            .arg(modo_tela == Permissao ? QString() : QStringLiteral("and coalesce(b_funcao_garcom, false)")));
    for (int i = 0; i < r.rowCount(); ++i)
        qrGarcom << Garcom{r.field(i, 0).asInt(), r.field(i, 1).asString()};
    if (qrGarcom.isEmpty()) {
        aviso(QStringLiteral("Não foi encontrado nenhum garçom!"));
        throw Abort();
    }

    setWindowTitle(modo_tela == Abertura ? QStringLiteral("Abertura de Venda") : QStringLiteral("Informe o usuário"));
    auto *raiz = new QHBoxLayout(pnPrincipal);
    auto *esquerda = new QVBoxLayout;
    gbGarcom = new QGroupBox(QStringLiteral("Selecione o garçom"), pnPrincipal);
    auto *lg = new QVBoxLayout(gbGarcom);
    grdGarcom = new GradePaineis(gbGarcom, 4, 4, 16);
    grdGarcom->setObjectName(QStringLiteral("grdGarcom"));
    QVector<GradePaineis::Painel> paineis;
    for (const Garcom &g : qrGarcom)
        paineis << GradePaineis::Painel{g.id_garcom, g.nome_gacom, {}};
    grdGarcom->setPaineis(paineis);
    lg->addWidget(grdGarcom);
    esquerda->addWidget(gbGarcom);
    conecta(grdGarcom, &GradePaineis::tocado, this, [this](int id) { selecionaGarcom(id); });

    auto *senha = new QFormLayout;
    lbSenha = new QLabel(QStringLiteral("Senha de acesso"), pnPrincipal);
    edSenha = new QLineEdit(pnPrincipal);
    edSenha->setObjectName(QStringLiteral("edSenha"));
    edSenha->setEchoMode(QLineEdit::Password);
    senha->addRow(lbSenha, edSenha);
    esquerda->addLayout(senha);
    // These follow exigeSenha(), so outside opening mode the password shows even when the caller
    // passed false for it.
    lbSenha->setVisible(exigeSenha());
    edSenha->setVisible(exigeSenha());

    gbCouvert = new QGroupBox(QStringLiteral("COUVERT"), pnPrincipal);
    auto *lc = new QFormLayout(gbCouvert);
    auto *digitos = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), this);
    edCouvertM = new QLineEdit(QStringLiteral("0"), gbCouvert);
    edCouvertM->setObjectName(QStringLiteral("edCouvertM"));
    edCouvertM->setValidator(digitos);
    edCouvertF = new QLineEdit(QStringLiteral("0"), gbCouvert);
    edCouvertF->setObjectName(QStringLiteral("edCouvertF"));
    edCouvertF->setValidator(digitos);
    lc->addRow(QStringLiteral("Masculino"), edCouvertM);
    lc->addRow(QStringLiteral("Feminino"), edCouvertF);
    esquerda->addWidget(gbCouvert);
    // Hidden outside opening mode, where both fields keep their initial 0 and the counts come out
    // as 0.
    gbCouvert->setVisible(modo_tela == Abertura);
    raiz->addLayout(esquerda, 1);

    pnTeclado = tecladoToqueNumerico(pnPrincipal);
    pnTeclado->setFixedWidth(230);
    raiz->addWidget(pnTeclado);

    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    conecta(btConfirma, this, &TfrmVendaTouchAbertura::btConfirmaClick);
    conecta(btCancelar, this, &TfrmVendaTouchAbertura::btCancelarClick);
    // A count field selects all on entry, so a typed digit replaces the 0.
    for (QLineEdit *ed : {edCouvertM, edCouvertF})
        ed->installEventFilter(this);
}

bool TfrmVendaTouchAbertura::eventFilter(QObject *obj, QEvent *ev)
{
    // Queued so the selection happens after the field has finished handling the focus and the
    // touch, which would otherwise place the caret and drop it.
    if (ev->type() == QEvent::FocusIn && (obj == edCouvertM || obj == edCouvertF))
        QMetaObject::invokeMethod(static_cast<QLineEdit *>(obj), &QLineEdit::selectAll, Qt::QueuedConnection);
    return TfrmModelo::eventFilter(obj, ev);
}

// Before the dialog is shown isVisible() is false, so choosing a user then does not move the
// focus.
void TfrmVendaTouchAbertura::selecionaGarcom(int id)
{
    m_atual = id;
    grdGarcom->seleciona(id);
    if (edSenha->isVisible() && edSenha->isEnabled())
        edSenha->setFocus();
}

void TfrmVendaTouchAbertura::btConfirmaClick()
{
    Tag = 0;
    // If either field can't be read, both counts become 0: 3 and 99999999999 give 0 and 0, not 3
    // and 0.
    const std::optional<int> m = contagem(edCouvertM), f = contagem(edCouvertF);
    qtd_couvert_m = m && f ? *m : 0;
    qtd_couvert_f = m && f ? *f : 0;
    const int soma = qtd_couvert_m + qtd_couvert_f;
    // At least one person is reported: 2 and 3 give 5, while 0 and 0 give 1.
    qtd_pessoas = soma < 1 ? 1 : soma;

    Connection &c = conexao();
    // The stored password is read at this moment and again with sit_001 = 4, so a user who lost
    // that status after the list was loaded is refused. No user chosen gives the same message as a
    // wrong password.
    if (exigeSenha()) {
        const Result r = c.exec(QStringLiteral("select usu_004 from usuarios where usu_001 = :id and sit_001 = 4"),
                                Params{{QStringLiteral("id"), m_atual}});
        if (m_atual == 0 || r.isEmpty() || !ConfereSenha(edSenha->text(), r.field(0, 0).asString())) {
            id_garcom = 0;
            aviso(QStringLiteral("Senha inválida!"));
            return;
        }
    } else if (m_atual == 0) {
        aviso(QStringLiteral("Selecione o garçom!"));
        return;
    }
    if (modo_tela == Abertura && b_exige_couvert && soma < 1) {
        aviso(QStringLiteral("Quantidade de couvert informada é inválida!"));
        return;
    }
    // Mode 3 without a permission refuses everyone, since there is nothing to check the user
    // against.
    if (modo_tela == Permissao && (!campo_permissao_usuario || !TemPermissao(c, *campo_permissao_usuario, m_atual))) {
        QString nome;
        for (const Garcom &g : qrGarcom)
            if (g.id_garcom == m_atual)
                nome = g.nome_gacom;
        aviso(QStringLiteral("Usuário %1 não possui esta permissão!").arg(nome));
        return;
    }
    // Reached only after every check has passed; each refusal above returns with Tag still 0 and
    // the dialog open.
    id_garcom = m_atual;
    Tag = 1;
    accept();
}

void TfrmVendaTouchAbertura::btCancelarClick()
{
    Tag = 0;
    reject();
}

// Abort from the constructor passes through to the caller, so 0 covers a cancelled dialog but not
// an empty user list.
int confirmaPermissaoTouch(QWidget *owner, const core::Permissao &p)
{
    TfrmVendaTouchAbertura f(owner, true, false, TfrmVendaTouchAbertura::Permissao, p);
    dialogs().exec(&f);
    return f.Tag == 1 ? f.id_garcom : 0;
}

} // namespace tables
