/*
 * Turns a folder of certificate files into a table the user picks from, and gives the settings
 * screen the chosen serial number. LerCertificadosPasta loads the files into the SSL object's list
 * together with a parallel list of paths; the dialog then copies the entries it accepts into table
 * rows and keeps a path for each row. Because some entries are left out, a table row and a list
 * index are different numbers. SeletorCertificadoPasta supplies the folder and password and runs
 * the dialog.
 */
#include "fiscal/uNFeSelecionarCertificado.h"

#include "core/Dialogs.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "fiscal/CertificadoTerminal.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fiscal {

namespace {

// The DER bytes of a PEM or DER certificate file; empty when it holds no certificate.
QByteArray derDoArquivo(const QByteArray &conteudo)
{
    static const QByteArray inicio = QByteArrayLiteral("-----BEGIN CERTIFICATE-----");
    static const QByteArray fim = QByteArrayLiteral("-----END CERTIFICATE-----");
    const qsizetype a = conteudo.indexOf(inicio);
    // Without a PEM header the content is taken as DER already and returned as it is; whether it
    // really is a certificate is found out when the caller loads it.
    if (a < 0)
        return conteudo;
    // The search for the end marker starts at the header, so text before it is ignored and, in a
    // file with several certificates, the first one is used.
    const qsizetype b = conteudo.indexOf(fim, a);
    if (b < 0)
        return {};
    // simplified() turns line breaks into single spaces and replace() removes those, so
    // "AAAA\nBBBB" becomes "AAAABBBB" before it is decoded.
    return QByteArray::fromBase64(conteudo.mid(a + inicio.size(), b - a - inicio.size()).simplified().replace(' ', ""));
}

// The name is lowered first, so "EMPRESA.PFX" counts as PKCS#12 too.
bool ehPkcs12(const QString &nome)
{
    const QString s = nome.toLower();
    return s.endsWith(QStringLiteral(".pfx")) || s.endsWith(QStringLiteral(".p12"));
}

} // namespace

// Keeps two lists in step: entry i of ListaCertificados() comes from arquivos[i]. Both are cleared
// at the start and grow together, once per file that loads, so earlier content of either is lost.
void LerCertificadosPasta(dfe::TDFeSSL &ssl, const QString &pasta, const QByteArray &senha, QStringList &arquivos)
{
    ssl.ListaCertificados().Clear();
    arquivos.clear();
    const QFileInfoList lista = QDir(pasta).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo &f : lista) {
        const QString sufixo = f.suffix().toLower();
        const bool pkcs12 = ehPkcs12(f.fileName());
        if (!pkcs12 && sufixo != QStringLiteral("pem") && sufixo != QStringLiteral("crt") && sufixo != QStringLiteral("cer")
            && sufixo != QStringLiteral("der"))
            continue;
        try {
            // A new reader for each file keeps the password or certificate of one file from
            // affecting the next.
            dfe::TDFeSSL leitor;
            leitor.SetSSLLib(dfe::TSSLLib::libOpenSSL);
            if (pkcs12) {
                // The password and the path have to be in place before CarregarCertificado, which
                // takes no arguments.
                leitor.SetSenha(senha);
                leitor.SetArquivoPFX(f.absoluteFilePath());
                leitor.CarregarCertificado();
            } else {
                QFile arq(f.absoluteFilePath());
                if (!arq.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray der = derDoArquivo(arq.readAll());
                // The DER bytes go back to base64 because that is the form passed to
                // CarregarCertificadoPublico; the result is one unbroken string without the PEM
                // markers.
                if (der.isEmpty() || !leitor.CarregarCertificadoPublico(der.toBase64()))
                    continue;
            }
            // The right side of an assignment is evaluated first, so if DadosCertificado throws,
            // no blank entry is added and the two lists keep equal lengths.
            ssl.ListaCertificados().New() = leitor.DadosCertificado();
            arquivos << f.absoluteFilePath();
        } catch (const std::exception &) {
            // another password or not a certificate: not listed
        }
    }
}

TfrmNFeSelecionarCertificado::TfrmNFeSelecionarCertificado(QWidget *owner, dfe::TDFeSSL &ssl, const QString &pasta,
                                                           const QByteArray &senha)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmNFeSelecionarCertificado"));
    setWindowTitle(QStringLiteral("Selecionar Certificado"));
    StringGrid1 = new QTableWidget(1, 5, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Num.Série"), QStringLiteral("Razão Social"), QStringLiteral("CNPJ"),
                                            QStringLiteral("Validade"), QStringLiteral("Certificadora")});
    const int larguras[] = {220, 250, 120, 80, 150};
    for (int c = 0; c < 5; ++c)
        StringGrid1->setColumnWidth(c, larguras[c]);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);

    btConfirma = new QPushButton(QStringLiteral("Confirma"), this);
    btConfirma->setObjectName(QStringLiteral("btConfirma"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btConfirma);
    botoes->addWidget(btCancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(StringGrid1);
    layout->addLayout(botoes);
    resize(860, 320);
    QObject::connect(btConfirma, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);

    QStringList arquivos;
    LerCertificadosPasta(ssl, pasta, senha, arquivos);
    int linha = 0;
    // Copies into the table the entries that have a CNPJ and a serial number of more than 15
    // characters; a serial of 15 is left out and one of 16 is shown.
    for (int i = 0; i < ssl.ListaCertificados().Count(); ++i) {
        const dfe::TDadosCertificado &d = ssl.ListaCertificados()[i];
        if (d.CNPJ.isEmpty() || d.NumeroSerie.size() <= 15)
            continue;
        // The table was created with one row, so it grows only from the second accepted entry on.
        // With none accepted, that one blank row remains.
        if (linha > 0)
            StringGrid1->setRowCount(linha + 1);
        const QString valores[] = {d.NumeroSerie, d.RazaoSocial, d.CNPJ, d.DataVenc.date().toString(QStringLiteral("dd/MM/yyyy")),
                                   d.Certificadora};
        for (int c = 0; c < 5; ++c)
            StringGrid1->setItem(linha, c, new QTableWidgetItem(valores[c]));
        // Stored by table row, not by i: if entry 0 is skipped and entry 1 accepted, row 0 gets
        // arquivos[1].
        m_arquivosLinhas << arquivos.value(i);
        ++linha;
    }
    btConfirma->setEnabled(linha > 0);
    StringGrid1->setCurrentCell(0, 0);
}

// The blank row of an empty list has no item, so the result is then an empty string, which
// seleciona treats as no choice.
QString TfrmNFeSelecionarCertificado::NumeroSerieSelecionado() const
{
    const QTableWidgetItem *item = StringGrid1->item(StringGrid1->currentRow(), 0);
    return item ? item->text() : QString();
}

QString TfrmNFeSelecionarCertificado::ArquivoSelecionado() const
{
    // value() gives an empty string for an index out of range, including the -1 of a table with no
    // current row.
    return m_arquivosLinhas.value(StringGrid1->currentRow());
}

// Returns no value both when the user cancels and when the chosen row has no serial number, so a
// caller that gets a value can rely on it not being empty.
std::optional<QString> SeletorCertificadoPasta::seleciona(QWidget *owner)
{
    dfe::TDFeSSL ssl;
    ssl.SetSSLLib(dfe::TSSLLib::libOpenSSL);
    TfrmNFeSelecionarCertificado tela(owner, ssl, PastaCertificados(),
                                      settings_print::chaves::EDNFCESENHACERTIFICADO.ler().toUtf8());
    if (core::dialogs().exec(&tela) != QDialog::Accepted)
        return std::nullopt;
    const QString serie = tela.NumeroSerieSelecionado();
    if (serie.isEmpty())
        return std::nullopt;
    return serie;
}

} // namespace fiscal
