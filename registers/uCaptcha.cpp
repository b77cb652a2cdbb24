/*
 * Fetches the captcha picture of the CNPJ registry, shows it and hands back what the user typed in
 * sCaptcha. The first show loads a picture and the refresh button loads another through the same
 * method. OK keeps the text and accepts, Cancel empties it and rejects, so the caller reads
 * sCaptcha after the dialog has closed.
 */
#include "registers/uCaptcha.h"

#include "core/AppContext.h"
#include "platform/CnpjRegistry.h"
#include "registers/FormRegistro.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

namespace registers {

using namespace core;

TfrmCaptcha::TfrmCaptcha(QWidget *owner, platform::CnpjRegistry *registro) : TfrmModelo(owner), m_registro(registro)
{
    setWindowTitle(QStringLiteral("Consultar CNPJ - Digite o Captcha"));
    auto *l = new QVBoxLayout(pnPrincipal);
    imgCaptcha = new QLabel(pnPrincipal);
    imgCaptcha->setObjectName(QStringLiteral("imgCaptcha"));
    imgCaptcha->setAlignment(Qt::AlignCenter);
    imgCaptcha->setMinimumSize(200, 60);
    edCaptcha = new QLineEdit(pnPrincipal);
    edCaptcha->setObjectName(QStringLiteral("edCaptcha"));
    // setText puts the cursor at the end, so the position is saved and restored to allow typing in
    // the middle. It does not send textEdited, so the handler does not call itself.
    connect(edCaptcha, &QLineEdit::textEdited, edCaptcha, [this](const QString &t) {
        const int p = edCaptcha->cursorPosition();
        edCaptcha->setText(t.toUpper());
        edCaptcha->setCursorPosition(p);
    });
    l->addWidget(imgCaptcha, 1);
    l->addWidget(edCaptcha);
    btAtualizar = novoBotao("btAtualizar", QStringLiteral("Atualizar Captcha"));
    btOK = novoBotao("btOK", QStringLiteral("OK"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btAtualizar, this, &TfrmCaptcha::CarregaCaptcha);
    conecta(btOK, this, &TfrmCaptcha::btOKClick);
    conecta(btCancelar, this, &TfrmCaptcha::btCancelarClick);
    // Enter in the text box presses OK, and true reports the key as handled.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) {
        if (alvo != edCaptcha || (ev->key() != Qt::Key_Return && ev->key() != Qt::Key_Enter))
            return false;
        btOK->click();
        return true;
    };
}

// A window gets a show event again when it is restored from the minimised state. The flag keeps
// the picture the user is already reading from being replaced.
void TfrmCaptcha::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (m_mostrado)
        return;
    m_mostrado = true;
    CarregaCaptcha();
}

void TfrmCaptcha::CarregaCaptcha()
{
    // A missing client, a full disk and a bad picture all end in the catch below, which shows one
    // message for them and leaves the dialog open for another try.
    try {
        if (!m_registro)
            throw platform::ECnpjRegistry(QStringLiteral("Consulta de CNPJ não configurada."));
        // The pointer is copied so that the background work uses no member of the form.
        platform::CnpjRegistry *registro = m_registro;
        const QByteArray png = emSegundoPlano([registro] { return registro->Captcha(); });
        const QString arquivo = appDir() + QStringLiteral("/captch.png");
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(png) != png.size())
            throw platform::ECnpjRegistry(f.errorString());
        // Closing writes out what is still buffered, before the picture is read back from the same
        // file.
        f.close();
        QPixmap img;
        if (!img.load(arquivo, "PNG"))
            throw platform::ECnpjRegistry(QStringLiteral("Imagem inválida."));
        imgCaptcha->setPixmap(img.scaled(imgCaptcha->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        edCaptcha->clear();
        edCaptcha->setFocus();
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao carregar o captcha. Tente Novamente!"));
    }
}

void TfrmCaptcha::btOKClick()
{
    if (edCaptcha->text().trimmed().isEmpty()) {
        edCaptcha->setFocus();
        aviso(QStringLiteral("Digite o Captcha!"));
        return;
    }
    sCaptcha = edCaptcha->text();
    accept();
}

void TfrmCaptcha::btCancelarClick()
{
    sCaptcha.clear();
    reject();
}

} // namespace registers
