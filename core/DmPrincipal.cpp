/*
 * Keeps the pointer to the process-wide data module and carries out its tasks: showing fiscal
 * progress, looking for pending NFC-e sales and storing the iFood token. A status change is turned
 * into text, put in a small window created on demand and painted at once by running the event
 * loop. The window is held through a QPointer, so it may be closed and freed between two changes.
 * The token goes through SecretBox on its way to and from auth.ini. setDmPrincipal must run before
 * DmPrincipal() is called.
 */
#include "core/DmPrincipal.h"

#include "core/AppContext.h"
#include "platform/SecretBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStyle>

namespace core {

namespace {

// Not owned; the module's destructor clears it when it points to that module.
TDmPrincipal *g_dm = nullptr;

// QSettings reads the part before the slash as the INI section and the rest as the key.
const QString SecaoToken = QStringLiteral("AUTH/REFRESH_TOKEN");

QString caminhoAuthIni()
{
    return appPath(QStringLiteral("auth.ini"));
}

// The window the status window centres on: the main form when it is there.
QWidget *janelaPrincipal()
{
    // Found by object name, so renaming that form would silently move the status window to the
    // active window or the screen.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("frmMenu") && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

} // namespace

// A fixed-size window without a frame, kept above the others. It has no parent, so its lifetime
// rests on WA_DeleteOnClose and on the data module's destructor.
class TfrmStatus : public QWidget {
public:
    TfrmStatus() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("frmStatus"));
        setWindowTitle(QStringLiteral("NFe"));
        // Closing frees the object, and the module's QPointer then turns null; hide() keeps it for
        // the next status.
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(564, 72);
        auto *layout = new QHBoxLayout(this);
        auto *imagem = new QLabel(this);
        imagem->setObjectName(QStringLiteral("Image1"));
        imagem->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
        layout->addWidget(imagem);
        lblStatus = new QLabel(this);
        lblStatus->setObjectName(QStringLiteral("lblStatus"));
        QFont f = lblStatus->font();
        f.setPointSize(12);
        f.setBold(true);
        lblStatus->setFont(f);
        layout->addWidget(lblStatus, 1);
    }

    // Called at each text change, so the window follows its owner if that has moved. With a
    // 1920x1080 area at 0,0 the centres are (959, 539) and (281, 35), which puts the corner at
    // (678, 504). An invalid area leaves the position alone.
    void centraliza()
    {
        const QWidget *dono = janelaPrincipal();
        QRect area = dono ? dono->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
        if (area.isValid())
            move(area.center() - rect().center());
    }

    QLabel *lblStatus = nullptr;
};

QString textoStatusNFe(StatusNFe status)
{
    switch (status) {
    case StatusNFe::StatusServico: return QStringLiteral("Verificando Status do serviço...");
    case StatusNFe::Envio: return QStringLiteral("Enviando dados da NFe...");
    case StatusNFe::Retorno: return QStringLiteral("Recebendo dados da NFe...");
    case StatusNFe::Consulta: return QStringLiteral("Consultando NFe...");
    case StatusNFe::Cancelamento: return QStringLiteral("Enviando cancelamento de NFe...");
    case StatusNFe::Inutilizacao: return QStringLiteral("Enviando pedido de Inutilização...");
    case StatusNFe::Recibo: return QStringLiteral("Consultando Recibo de Lote...");
    case StatusNFe::Cadastro: return QStringLiteral("Consultando Cadastro...");
    case StatusNFe::Email: return QStringLiteral("Enviando Email...");
    case StatusNFe::CartaCorrecao: return QStringLiteral("Enviando Carta de Correção...");
    case StatusNFe::Evento: return QStringLiteral("Enviando Evento...");
    case StatusNFe::Processando: return QStringLiteral("Processando aguarde...");
    // Both give an empty text; the status handler tells them apart by testing Ocioso first.
    case StatusNFe::Ocioso:
    case StatusNFe::Outro: break;
    }
    return {};
}

QString textoStatusNFCe(StatusNFe status)
{
    switch (status) {
    case StatusNFe::Envio: return QStringLiteral("Enviando dados da NFCe...");
    case StatusNFe::Retorno: return QStringLiteral("Recebendo dados da NFCe...");
    case StatusNFe::Consulta: return QStringLiteral("Consultando NFCe...");
    case StatusNFe::Cancelamento: return QStringLiteral("Enviando cancelamento de NFCe...");
    // Statuses without an NFC-e wording share the NF-e text, so a new status needs adding here
    // only if its text differs.
    default: return textoStatusNFe(status);
    }
}

TDmPrincipal::TDmPrincipal() = default;

TDmPrincipal::~TDmPrincipal()
{
    // Deleting a null pointer is harmless, so this also covers a window never created or already
    // closed.
    delete m_frmStatus.data();
    // Another module may have been installed meanwhile; its pointer must survive this destructor.
    if (g_dm == this)
        g_dm = nullptr;
}

bool TDmPrincipal::temNFCePendente(const QString &id_caixa, const QString &id_empresa)
{
    // The qualifier is needed: inside the class, plain conexao names the member connection, not
    // the shared one.
    return temNFCePendente(core::conexao(), id_caixa, id_empresa);
}

bool TDmPrincipal::temNFCePendente(Connection &c, const QString &id_caixa, const QString &id_empresa)
{
    Q_UNUSED(id_caixa);
    bool ok = false;
    const int empresa = id_empresa.trimmed().toInt(&ok);
    // A blank or non-numeric id answers false without a query; " 12 " is trimmed and searched as
    // 12.
    if (!ok)
        return false;
    // One row is enough to answer, hence limit 1. The cast drops the time of day, so sales made at
    // any hour of today count.
    const Result r = c.exec(QStringLiteral("select 1 from venda where emp_001 = :empresa and status_nfce in ('CO', 'ER') "
                                           "and cast(ven_004 as date) <= :hoje limit 1"),
                            Params{{QStringLiteral("empresa"), empresa}, {QStringLiteral("hoje"), agora().date()}});
    return !r.isEmpty();
}

void TDmPrincipal::DAZuNFe1StatusChange(StatusNFe status, bool emissaoNFCe)
{
    const QString texto = emissaoNFCe ? textoStatusNFCe(status) : textoStatusNFe(status);
    // Idle hides the window. Outro has an empty text and matches neither branch, so whatever is on
    // screen stays.
    if (status == StatusNFe::Ocioso) {
        if (m_frmStatus)
            m_frmStatus->hide();
    } else if (!texto.isEmpty()) {
        if (!m_frmStatus)
            m_frmStatus = new TfrmStatus;
        // The cast holds because m_frmStatus is assigned nothing but a TfrmStatus.
        auto *w = static_cast<TfrmStatus *>(m_frmStatus.data());
        w->lblStatus->setText(texto);
        w->centraliza();
        w->show();
        w->raise();
    }
    // Lets the window paint while the caller is still busy. Other pending events run here too, so
    // handlers may be re-entered, and the window may be gone afterwards.
    QCoreApplication::processEvents();
}

QWidget *TDmPrincipal::frmStatus() const
{
    return m_frmStatus.data();
}

QLabel *TDmPrincipal::lblStatus() const
{
    return m_frmStatus ? static_cast<TfrmStatus *>(m_frmStatus.data())->lblStatus : nullptr;
}

QString TDmPrincipal::IFoodRefreshTokenGet()
{
    const QString caminho = caminhoAuthIni();
    QString guardado;
    {
        // The inner scope closes this QSettings before IFoodRefreshTokenSave may open the same
        // file.
        QSettings ini(caminho, QSettings::IniFormat);
        guardado = ini.value(SecaoToken).toString();
    }
    QString token;
    try {
        token = platform::SecretBox::machine().unprotect(guardado);
    } catch (const platform::SecretError &) {
        return {}; // protected on another machine: as if there were none
    }
    // Rewrites a token found in the clear, once it has been read. An empty value is skipped, so a
    // missing token does not create an entry.
    if (!guardado.isEmpty() && !platform::SecretBox::isProtected(guardado))
        IFoodRefreshTokenSave(token);
    return token;
}

void TDmPrincipal::IFoodRefreshTokenSave(const QString &token)
{
    QSettings ini(caminhoAuthIni(), QSettings::IniFormat);
    ini.setValue(SecaoToken, platform::SecretBox::machine().protect(token));
    // Writes the file now instead of waiting for the destructor.
    ini.sync();
}

TDmPrincipal &DmPrincipal()
{
    // Throws rather than dereferencing null; code that may run without a module asks
    // temDmPrincipal() first.
    if (!g_dm)
        throw std::logic_error("DmPrincipal not created");
    return *g_dm;
}

bool temDmPrincipal()
{
    return g_dm != nullptr;
}

void setDmPrincipal(TDmPrincipal *dm)
{
    g_dm = dm;
}

} // namespace core
