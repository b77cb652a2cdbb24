/*
 * Turns plain fields into an SMTP message and sends it, and provides the compose dialog that
 * collects those fields. In the dialog, m_anexos is the one record of the attachments and the grid
 * is redrawn from it after each change. Confirming hands the texts and paths to the short
 * EnviaEmailSSL, which adds the session account and calls the full one. Every way of closing runs
 * through done(), which may ask first and refuse. The CA bundle path is process-wide and guarded
 * by a mutex.
 */
#include "core/uEnvioEmail.h"

#include "core/Dialogs.h"
#include "core/uPadrao.h"
#include "core/Projeto.h"
#include "core/uFuncoes.h"
#include "platform/SmtpClient.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace core {

namespace {
// Held for each read and write of g_caBundle, because assigning a QString while another thread
// copies it is a data race.
QMutex g_caMutex;
QString g_caBundle;
} // namespace

QString caBundleEmail()
{
    // The returned copy is made before the lock is released, so the caller never holds a reference
    // to the shared string.
    QMutexLocker lock(&g_caMutex);
    return g_caBundle;
}

void setCaBundleEmail(const QString &arquivo)
{
    QMutexLocker lock(&g_caMutex);
    g_caBundle = arquivo;
}

// The account is a snapshot: a change to the session record or the CA path afterwards does not
// reach a send that already holds its copy.
ContaSmtp contaEmailSessao()
{
    const Projeto &p = RecProj();
    ContaSmtp c;
    c.host = p.MailHost;
    c.port = p.MailPort;
    c.usuario = p.MailUsername;
    c.senha = p.MailPassword;
    c.caBundle = caBundleEmail();
    return c;
}

// The two checks made here fill the same SmtpResult that the client returns, so a refusal before
// any connection and a network failure share the reporting code at the end.
bool EnviaEmailSSL(const ContaSmtp &conta, const QString &nome_remetente, const QString &email_destinatario,
                   const QString &assunto, const QString &mensagem, const QStringList &anexos, bool exibe_mensagens,
                   QString *erro)
{
    platform::MailMessage m;
    m.fromAddress = conta.usuario;
    m.fromName = nome_remetente;
    m.replyTo = conta.usuario;
    // Blank parts are dropped: "a, ,b" gives two recipients, while "," alone gives none and ends
    // in the first error branch below.
    m.to = QuebraStringEmStringList(email_destinatario, QStringLiteral(","));
    m.subject = assunto;
    m.body = mensagem;
    m.bodyCharset = "iso-8859-1";
    for (const QString &caminho : anexos) {
        QFile f(caminho);
        // isFile() also rules out folders, and a file that cannot be opened is passed over in the
        // same way; the message still goes out without it.
        if (!QFileInfo(caminho).isFile() || !f.open(QIODevice::ReadOnly))
            continue;
        // The whole file is read into memory, and only its name without the folder goes into the
        // message.
        m.attachments.append({QFileInfo(caminho).fileName(), f.readAll(), {}});
    }

    platform::SmtpSettings s;
    s.host = conta.host;
    s.port = conta.port;
    s.security = conta.port == 587 ? platform::SmtpSecurity::StartTls : platform::SmtpSecurity::ImplicitTls;
    s.username = conta.usuario;
    s.password = conta.senha;
    s.tls.caBundle = conta.caBundle;

    // The stage set in the checks below chooses the wording of the final warning: a blank host
    // reads as a connection error, missing recipients as a sending error.
    platform::SmtpResult r;
    if (m.to.isEmpty()) {
        r.stage = platform::SmtpResult::Sending;
        r.error = QStringLiteral("Nenhum destinatário informado.");
    } else if (conta.host.trimmed().isEmpty()) {
        r.stage = platform::SmtpResult::Connection;
        r.error = QStringLiteral("Nenhum servidor SMTP configurado.");
    } else {
        r = platform::SmtpClient(s).send(m);
    }
    // Written on success too, so text left in the caller's string from an earlier send does not
    // survive.
    if (erro)
        *erro = r.error;
    if (r.ok()) {
        if (exibe_mensagens)
            informacao(QStringLiteral("Mensagem enviada com sucesso!"));
        return true;
    }
    // The messages are for callers on the GUI thread. A worker must pass false, as
    // TEnvioEmailThread does, and read the outcome from the return value and erro.
    if (exibe_mensagens) {
        if (r.stage == platform::SmtpResult::Connection)
            aviso(QStringLiteral("Erro na conexão ou autenticação: ") + r.error);
        else
            aviso(QStringLiteral("Erro ao enviar a mensagem: ") + r.error);
    }
    return false;
}

bool EnviaEmailSSL(const QString &nome_remetente, const QString &email_destinatario, const QString &assunto,
                   const QString &mensagem, const QStringList &anexos, bool exibe_mensagens)
{
    return EnviaEmailSSL(contaEmailSessao(), nome_remetente, email_destinatario, assunto, mensagem, anexos,
                         exibe_mensagens);
}

// ---------------------------------------------------------------------------------------------------------

TfrmEnvioEmail::TfrmEnvioEmail(QWidget *owner, const QString &destinatario, const QString &assunto,
                               const QString &mensagem, const QStringList &anexos, bool habilita_anexo)
    : QDialog(owner), m_habilitaAnexo(habilita_anexo)
{
    // Has to come first, since it creates the widgets that the next lines fill.
    montaTela();
    edDestinatario->setText(destinatario);
    edAssunto->setText(assunto);
    meMensagem->setPlainText(mensagem);
    btAdicionarAnexo->setEnabled(habilita_anexo);
    // Paths go through the same filter as the user's choices, so missing or repeated files are
    // left out silently. habilita_anexo does not apply here: it restricts the user, not the
    // caller.
    for (const QString &a : anexos)
        AdicionaAnexo(a);
}

// An empty path becomes an empty list, meaning no attachment.
TfrmEnvioEmail::TfrmEnvioEmail(QWidget *owner, const QString &destinatario, const QString &assunto,
                               const QString &mensagem, const QString &anexo, bool habilita_anexo)
    : TfrmEnvioEmail(owner, destinatario, assunto, mensagem,
                     anexo.isEmpty() ? QStringList() : QStringList{anexo}, habilita_anexo)
{
}

void TfrmEnvioEmail::montaTela()
{
    setWindowTitle(QStringLiteral("Envio de Email"));
    setObjectName(QStringLiteral("frmEnvioEmail"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(
        QStringLiteral("Email do destinatário (para múltiplos destinatários, separe cada email com vírgula)"), this));
    edDestinatario = new QLineEdit(this);
    edDestinatario->setObjectName(QStringLiteral("edDestinatario"));
    lay->addWidget(edDestinatario);
    lay->addWidget(new QLabel(QStringLiteral("Assunto"), this));
    edAssunto = new QLineEdit(this);
    edAssunto->setObjectName(QStringLiteral("edAssunto"));
    lay->addWidget(edAssunto);
    lay->addWidget(new QLabel(QStringLiteral("Mensagem"), this));
    meMensagem = new QPlainTextEdit(this);
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    lay->addWidget(meMensagem, 1);
    lay->addWidget(new QLabel(QStringLiteral("Anexos"), this));
    // Columns are the type icon, the file name and the remove icon. Row i shows m_anexos[i], so a
    // row number can be used directly as an index into the list.
    grAnexos = new QTableWidget(0, 3, this);
    grAnexos->setObjectName(QStringLiteral("grAnexos"));
    grAnexos->horizontalHeader()->hide();
    grAnexos->verticalHeader()->hide();
    grAnexos->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grAnexos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grAnexos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grAnexos->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(grAnexos);

    pmAnexos = new QMenu(this);
    RemoverAnexo = pmAnexos->addAction(QStringLiteral("Remover anexo"));
    // currentRow() is -1 when no row is current; RemoverAnexoClick ignores that value.
    conecta(RemoverAnexo, &QAction::triggered, this, [this] { RemoverAnexoClick(grAnexos->currentRow()); });
    conecta(grAnexos, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        // Decided at each opening because the list may have changed since the last one.
        RemoverAnexo->setEnabled(m_habilitaAnexo && !m_anexos.isEmpty());
        // A scroll area reports this position in viewport coordinates, so the viewport must do the
        // mapping; the grid's own mapping could be off by its frame.
        pmAnexos->popup(grAnexos->viewport()->mapToGlobal(p));
    });
    // Column 2 acts as the remove button; clicks in the other columns only select.
    conecta(grAnexos, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (col == 2 && m_habilitaAnexo)
            RemoverAnexoClick(row);
    });

    auto *botoes = new QHBoxLayout;
    btAdicionarAnexo = new QPushButton(QStringLiteral("Adicionar Anexo"), this);
    btAdicionarAnexo->setObjectName(QStringLiteral("btAdicionarAnexo"));
    btConfirma = new QPushButton(QStringLiteral("Enviar"), this);
    btConfirma->setObjectName(QStringLiteral("btConfirma"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    botoes->addWidget(btAdicionarAnexo);
    botoes->addStretch();
    botoes->addWidget(btConfirma);
    botoes->addWidget(btCancelar);
    lay->addLayout(botoes);
    // Buttons in a QDialog are auto-default, so without these two lines Enter in a line edit could
    // press Enviar or Cancelar.
    btConfirma->setAutoDefault(false);
    btCancelar->setAutoDefault(false);
    conecta(btConfirma, this, &TfrmEnvioEmail::btConfirmaClick);
    conecta(btCancelar, this, &TfrmEnvioEmail::btCancelarClick);
    conecta(btAdicionarAnexo, this, &TfrmEnvioEmail::btAdicionarAnexoClick);
    resize(640, 520);
}

// Case and outer blanks do not matter: " pdf " gives "PDF", while "docx" and an empty extension
// give "OUTRO".
QString TfrmEnvioEmail::TipoAnexo(const QString &extensao)
{
    const QString e = extensao.trimmed().toUpper();
    if (e == QLatin1String("XML") || e == QLatin1String("ZIP") || e == QLatin1String("PDF"))
        return e;
    return QStringLiteral("OUTRO");
}

bool TfrmEnvioEmail::AdicionaAnexo(const QString &caminho)
{
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile())
        return false;
    // The comparison is of the exact text, so "a/x.pdf" and "a/./x.pdf" count as two attachments.
    for (const AnexoEmail &a : m_anexos)
        if (a.caminho == caminho)
            return false;
    // Both kinds of slash are accepted. With neither, barra is -1 and mid(0) below takes the whole
    // text as the name.
    const int barra = qMax(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\')));
    const int ponto = caminho.lastIndexOf(QLatin1Char('.'));
    AnexoEmail a;
    a.caminho = caminho;
    a.nome_arquivo = caminho.mid(barra + 1).trimmed();
    // A dot counts only after the last slash: in "/tmp/v1.2/nota" ponto is 7 and barra is 9, so
    // the extension is empty instead of "2/nota".
    a.extensao = ponto > barra ? caminho.mid(ponto + 1).trimmed() : QString();
    m_anexos.append(a);
    atualizaGrade();
    return true;
}

// Redraws every row from m_anexos. setRowCount drops surplus rows, and setItem deletes the item it
// replaces, so nothing is freed by hand.
void TfrmEnvioEmail::atualizaGrade()
{
    grAnexos->setRowCount(m_anexos.size());
    for (int i = 0; i < m_anexos.size(); ++i) {
        const QString tipo = TipoAnexo(m_anexos[i].extensao);
        QStyle::StandardPixmap px = QStyle::SP_FileIcon;
        if (tipo == QLatin1String("XML"))
            px = QStyle::SP_FileDialogDetailedView;
        else if (tipo == QLatin1String("ZIP"))
            px = QStyle::SP_DirIcon;
        else if (tipo == QLatin1String("PDF"))
            px = QStyle::SP_FileDialogContentsView;
        auto *icone = new QTableWidgetItem(style()->standardIcon(px), QString());
        // The icon cell has no text, so the type is kept as data for code that needs to read it
        // back.
        icone->setData(Qt::UserRole, tipo);
        grAnexos->setItem(i, 0, icone);
        grAnexos->setItem(i, 1, new QTableWidgetItem(m_anexos[i].nome_arquivo));
        auto *remover = new QTableWidgetItem;
        if (m_habilitaAnexo)
            remover->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
        grAnexos->setItem(i, 2, remover);
    }
}

void TfrmEnvioEmail::RemoverAnexoClick(int linha)
{
    // Repeats the callers' checks because the slot is public and the menu can pass -1; removeAt
    // needs a valid index.
    if (!m_habilitaAnexo || linha < 0 || linha >= m_anexos.size())
        return;
    if (!pergunta(QStringLiteral("Excluir anexo?"), QStringLiteral("Atenção"), MsgResult::No))
        return;
    m_anexos.removeAt(linha);
    atualizaGrade();
}

void TfrmEnvioEmail::btAdicionarAnexoClick()
{
    if (!m_habilitaAnexo)
        return;
    const std::optional<QString> f = dialogs().chooseFile({QStringLiteral("Adicionar Anexo")}, this);
    // No value or an empty path leaves the list as it was.
    if (f && !f->isEmpty())
        AdicionaAnexo(*f);
}

void TfrmEnvioEmail::btConfirmaClick()
{
    // Catches only a blank field. Text such as "," passes here, yields no recipients in
    // EnviaEmailSSL and is reported there.
    if (edDestinatario->text().trimmed().isEmpty()) {
        informacao(QStringLiteral("Informe o destinatário!"));
        edDestinatario->setFocus();
        return;
    }
    QStringList caminhos;
    for (const AnexoEmail &a : m_anexos)
        caminhos << a.caminho;
    // The send runs on the calling thread, so the dialog does not respond until it returns. After
    // a failure the dialog stays open with everything typed, ready for another try.
    if (EnviaEmailSSL(QStringLiteral("Sistema Vantora"), edDestinatario->text().trimmed(),
                      edAssunto->text().trimmed(), meMensagem->toPlainText(), caminhos, true)) {
        // Must be set before accept(), which calls done(); otherwise FormCloseQuery would ask
        // about leaving without sending.
        m_enviado = true;
        m_tag = 1;
        accept();
    }
}

void TfrmEnvioEmail::btCancelarClick()
{
    // reject() can still be refused in done(), and the dialog then stays open with the tag at 0.
    m_tag = 0;
    reject();
}

bool TfrmEnvioEmail::FormCloseQuery()
{
    if (m_enviado)
        return true;
    // Text put in by the constructor counts like typed text, and without trimming a single space
    // is enough to bring up the question.
    if (edDestinatario->text().isEmpty() && edAssunto->text().isEmpty() && meMensagem->toPlainText().isEmpty())
        return true;
    const MsgResult r = dialogs().message({QStringLiteral("Deseja sair sem enviar?"), QStringLiteral("Atenção"),
                                           MsgIcon::Question, MsgButtons::OkCancel, MsgResult::Cancel},
                                          this);
    return r == MsgResult::Ok;
}

// QDialog's accept(), reject(), Esc and the window's close button all arrive here, so one override
// covers them. Returning without the base call keeps the dialog open.
void TfrmEnvioEmail::done(int r)
{
    if (!FormCloseQuery())
        return;
    QDialog::done(r);
}

void TfrmEnvioEmail::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    edDestinatario->setFocus();
}

} // namespace core
