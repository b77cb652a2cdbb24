/*
 * Packs one month of fiscal XML documents, adds PDF reports of the issued and cancelled ones and
 * mails the result. ArquivosDoMes turns kind, month and year into one set of paths and report
 * indexes, and envia works from that set to the end. The order in envia matters: rejected NF-e
 * files leave the folder first, then the reports are written, then the archives are built, and the
 * attachments are chosen last by what exists on disk. Expected problems end in a message and an
 * early return, while failures in the cleaning or the mailing travel out as exceptions.
 */
#include "fiscal/uEnvioCFe.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uBackup.h"
#include "core/uEnvioEmail.h"
#include "core/uPadrao.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace fiscal {

namespace {

const QString kTituloBackup = QStringLiteral("Backup");

// Resolves a folder below the application folder and ends it with a slash. ArquivosDoMes appends
// file names directly, so without the slash "CFeVenda/2024/03" and "Enviados_" would run together
// into one name.
QString pasta(const QString &relativa)
{
    return QDir(core::appDir()).filePath(relativa) + QLatin1Char('/');
}

// Counts files of any type directly in the folder; subfolders do not count, and a missing folder
// answers false.
bool pastaComArquivos(const QString &caminho)
{
    const QDir d(caminho);
    return d.exists() && !d.entryList(QDir::Files).isEmpty();
}

} // namespace

// Returns a reference to the pointer itself, so the same function serves to install the report and
// to read it. It is null until somebody assigns it, and nothing here deletes the object.
RelatorioDocumentosFiscais *&relatorioDocumentosFiscais()
{
    static RelatorioDocumentosFiscais *r = nullptr;
    return r;
}

// For month 3 of 2024, mm is "03", yyyy is "2024" and sufixo is "03_2024". Nothing is created on
// disk here; envia makes the folders.
ArquivosEnvioCFe ArquivosDoMes(const QString &tipoFiscal, int mes, int ano)
{
    const QString mm = QStringLiteral("%1").arg(mes, 2, 10, QLatin1Char('0'));
    const QString yyyy = QString::number(ano);
    const QString sufixo = mm + QLatin1Char('_') + yyyy;
    ArquivosEnvioCFe a;
    // The kind is compared in upper case, so "nfce" and "NFCE" give the same paths.
    const QString tipo = tipoFiscal.toUpper();
    // NFC-e and NF-e folders join year and month ("202403"), while the MF-e and SAT ones nest them
    // ("2024/03"). The report indexes go unchanged to GeraRelatorioCFe, so they must agree with
    // the numbering of the installed report.
    if (tipo == QStringLiteral("NFCE")) {
        a.pastaDocumentos = pasta(QStringLiteral("NFCe/NFCeVenda/") + yyyy + mm);
        a.pastaCancelados = pasta(QStringLiteral("NFCe/NFCeCancelamento/") + yyyy + mm);
        a.relatorioEmitidos = 8;
        a.relatorioCancelados = 9;
    } else if (tipo == QStringLiteral("NFE")) {
        a.pastaDocumentos = pasta(QStringLiteral("NFe/NFeVenda/") + yyyy + mm);
        a.pastaCancelados = pasta(QStringLiteral("NFe/NFeCancelamento/") + yyyy + mm);
        a.pastaCorrecao = pasta(QStringLiteral("NFe/NFeCorrecao/") + yyyy + mm);
        a.relatorioEmitidos = 15;
        a.relatorioCancelados = 16;
    } else if (tipo == QStringLiteral("MFE")) {
        a.pastaDocumentos = pasta(QStringLiteral("MFE/MFEVenda/") + yyyy + QLatin1Char('/') + mm);
        a.pastaCancelados = pasta(QStringLiteral("MFE/MFECancelamento/") + yyyy + QLatin1Char('/') + mm);
        a.relatorioEmitidos = 23;
        a.relatorioCancelados = 24;
    } else {
        // SAT has no test of its own: any kind not matched above ends here.
        a.pastaDocumentos = pasta(QStringLiteral("CFeVenda/") + yyyy + QLatin1Char('/') + mm);
        a.pastaCancelados = pasta(QStringLiteral("CFeCanc/") + yyyy + QLatin1Char('/') + mm);
        a.relatorioEmitidos = 6;
        a.relatorioCancelados = 7;
    }
    if (tipo == QStringLiteral("NFE")) {
        // Both NF-e reports go into the documents folder and are told apart by their prefixes. The
        // other kinds keep each report beside its own XML files.
        a.pdfEmitidos = a.pastaDocumentos + QStringLiteral("NFeVenda_") + sufixo + QStringLiteral(".pdf");
        a.pdfCancelados = a.pastaDocumentos + QStringLiteral("NFeCancelamento_") + sufixo + QStringLiteral(".pdf");
        // Set for NF-e alone. For the other kinds pastaCorrecao and zipCorrecao stay empty, and
        // envia takes the empty text as the sign to skip the correction step.
        a.zipCorrecao = a.pastaCorrecao + QStringLiteral("Correcao_") + sufixo + QStringLiteral(".zip");
    } else {
        a.pdfEmitidos = a.pastaDocumentos + QStringLiteral("Enviados_") + sufixo + QStringLiteral(".pdf");
        a.pdfCancelados = a.pastaCancelados + QStringLiteral("Cancelados_") + sufixo + QStringLiteral(".pdf");
    }
    // The archives lie in the very folders they pack. CompactaXml lists XML names, so neither the
    // zip nor a PDF beside it is on that list.
    a.zipDocumentos = a.pastaDocumentos + QStringLiteral("Enviados_") + sufixo + QStringLiteral(".zip");
    a.zipCancelados = a.pastaCancelados + QStringLiteral("Cancelados_") + sufixo + QStringLiteral(".zip");
    return a;
}

int QuantidadeEmitidos(core::Connection &c, int empresa, const QString &tipoFiscal, const QDateTime &inicio, const QDateTime &fim)
{
    // The coalesce makes a null ven_034 count like an empty one. Both ends of between are
    // included, which is why the caller passes an end of 23:59:59.999.
    const core::Result r = c.exec(QStringLiteral("select count(*) from venda where emp_001 = :emp and ven_038 is not null "
                                                 "and sit_001 = 1 and coalesce(ven_034, '') = '' "
                                                 "and ven_037 between :inicio and :fim and upper(tipofiscal) = upper(:tipo)"),
                                  core::Params{{QStringLiteral("emp"), empresa},
                                   {QStringLiteral("inicio"), inicio},
                                   {QStringLiteral("fim"), fim},
                                   {QStringLiteral("tipo"), tipoFiscal}});
    // A count without grouping yields exactly one row, so this field exists even when no sale
    // matches.
    return r.field(0, 0).asInt();
}

// Reads the files one by one and moves each as soon as it is judged. An exception therefore leaves
// the earlier moves in place, and a later run carries on with what remains in the folder.
QStringList SeparaNaoAutorizados(const QString &pastaDocumentos)
{
    QStringList movidos;
    const QDir d(pastaDocumentos);
    // The list is complete before the first move, so renaming files does not disturb the loop.
    // Subfolders are not searched, which keeps Rejeitados out of later runs.
    const QStringList arquivos = d.entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name);
    nfe::TDAZuNFe componente;
    for (const QString &nome : arquivos) {
        // The component is reused for all files, so it is emptied first; index 0 below must be the
        // document of this file and not one left from the previous pass.
        componente.NotasFiscais().Clear();
        if (!componente.NotasFiscais().LoadFromFile(d.filePath(nome)))
            throw std::runtime_error(QStringLiteral("O arquivo %1 não contém uma NF-e.").arg(QDir::toNativeSeparators(d.filePath(nome))).toStdString());
        const int status = componente.NotasFiscais()[0].cStat();
        if (status == 100 || status == 150)
            continue;
        d.mkpath(QStringLiteral("Rejeitados"));
        const QString destino = d.filePath(QStringLiteral("Rejeitados/") + nome);
        // QFile::rename does not overwrite, so a copy left by an earlier run has to go first. When
        // there is none, the remove fails harmlessly and its result is ignored.
        QFile::remove(destino);
        if (!QFile::rename(d.filePath(nome), destino))
            throw std::runtime_error(QStringLiteral("Não foi possível mover o arquivo %1 para a pasta Rejeitados.").arg(nome).toStdString());
        movidos << nome;
    }
    return movidos;
}

bool CompactaXml(const QString &arquivador, const QString &pastaXml, const QString &zip)
{
    // These are bare names without a folder. They resolve because pastaXml is also the working
    // folder of the archiver, and the zip entries carry no path.
    const QStringList xml = QDir(pastaXml).entryList({QStringLiteral("*.xml"), QStringLiteral("*.XML")}, QDir::Files, QDir::Name);
    // Here "a" adds to the archive, -tzip sets its format and -mx7 the compression level. The "--"
    // ends the switches, so a file name beginning with a dash is not read as an option.
    QStringList args{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx7"), zip, QStringLiteral("--")};
    args << xml;
    const core::Execucao e = core::ExecutaAguardando(arquivador, args, pastaXml);
    return e.iniciou && e.ok;
}

TfrmEnvioCFe::TfrmEnvioCFe(QWidget *owner, const QDate &hoje) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmEnvioCFe"));
    setWindowTitle(QStringLiteral("Utilitário de envio de arquivos CFe"));
    cbMes = new QComboBox(this);
    cbMes->setObjectName(QStringLiteral("cbMes"));
    // The order of the entries is what counts: mes() takes the index plus one and does not parse
    // the text.
    cbMes->addItems({QStringLiteral("01 - Janeiro"), QStringLiteral("02 - Fevereiro"), QStringLiteral("03 - Março"), QStringLiteral("04 - Abril"),
                     QStringLiteral("05 - Maio"), QStringLiteral("06 - Junho"), QStringLiteral("07 - Julho"), QStringLiteral("08 - Agosto"),
                     QStringLiteral("09 - Setembro"), QStringLiteral("10 - Outubro"), QStringLiteral("11 - Novembro"),
                     QStringLiteral("12 - Dezembro")});
    cbAno = new QComboBox(this);
    cbAno->setObjectName(QStringLiteral("cbAno"));
    // The previous year must stay at index 0 and the current one at index 1, since the
    // preselection below relies on these positions.
    cbAno->addItems({QString::number(hoje.year() - 1), QString::number(hoje.year())});
    cbTipoFiscal = new QComboBox(this);
    cbTipoFiscal->setObjectName(QStringLiteral("cbTipoFiscal"));
    // These texts are the kind itself: they go to ArquivosDoMes, the count query and the report,
    // and envia compares them literally.
    cbTipoFiscal->addItems({QStringLiteral("SAT"), QStringLiteral("NFCE"), QStringLiteral("NFE"), QStringLiteral("MFE")});
    edAssunto = new QLineEdit(this);
    edAssunto->setObjectName(QStringLiteral("edAssunto"));
    edDestinatario = new QLineEdit(this);
    edDestinatario->setObjectName(QStringLiteral("edDestinatario"));
    meMensagem = new QPlainTextEdit(this);
    meMensagem->setObjectName(QStringLiteral("meMensagem"));
    btEnviar = new QPushButton(QStringLiteral("Enviar"), this);
    btEnviar->setObjectName(QStringLiteral("btEnviar"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));

    auto *form = new QFormLayout;
    auto *periodo = new QHBoxLayout;
    periodo->addWidget(cbMes);
    periodo->addWidget(cbAno);
    form->addRow(QStringLiteral("Mês de referência"), periodo);
    form->addRow(QStringLiteral("Tipo fiscal"), cbTipoFiscal);
    form->addRow(QStringLiteral("Assunto"), edAssunto);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Email do destinatário (para múltiplos destinatários, separe cada email com vírgula)"), this));
    layout->addWidget(edDestinatario);
    layout->addWidget(new QLabel(QStringLiteral("Mensagem (opcional)"), this));
    layout->addWidget(meMensagem);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btEnviar);
    botoes->addWidget(btCancelar);
    layout->addLayout(botoes);

    // The previous month: in January, December of the previous year (the first year of the list).
    const QDate anterior = hoje.addMonths(-1);
    // With hoje on 31 March 2025, addMonths gives 28 February 2025, so the year index is 1 and the
    // month index is 1.
    cbAno->setCurrentIndex(anterior.year() == hoje.year() ? 1 : 0);
    cbMes->setCurrentIndex(anterior.month() - 1);
    edDestinatario->setText(settings_print::chaves::EDEMAILENVIOCFE.ler());
    // Called directly because the combo boxes are connected further down; the preselection above
    // does not trigger it.
    MontaAssunto();

    // Kept in a replaceable function object, so the sending can be swapped without touching envia.
    enviaEmail = [](const QString &destinatario, const QString &assunto, const QString &mensagem, const QStringList &anexos) {
        return core::EnviaEmailSSL(QStringLiteral("Sistema Vantora"), destinatario, assunto, mensagem, anexos, true);
    };
    // Every change of month, year or kind rebuilds the subject and replaces whatever was typed
    // there by hand.
    for (QComboBox *cb : {cbMes, cbAno, cbTipoFiscal})
        core::conecta(cb, &QComboBox::currentIndexChanged, this, [this](int) { MontaAssunto(); });
    core::conecta(btEnviar, this, &TfrmEnvioCFe::btEnviarClick);
    QObject::connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmEnvioCFe::mes() const
{
    return cbMes->currentIndex() + 1;
}

int TfrmEnvioCFe::ano() const
{
    return cbAno->currentText().toInt();
}

void TfrmEnvioCFe::MontaAssunto()
{
    // For SAT in March 2024 the text starts "Arquivos de Cupom Fiscal SAT 03/2024 - ". Year and
    // company name are filled in by one call, so a percent sequence inside the name is not taken
    // for a placeholder.
    edAssunto->setText(QStringLiteral("Arquivos de Cupom Fiscal %1 %2/%3 - %4")
                           .arg(cbTipoFiscal->currentText())
                           .arg(mes(), 2, 10, QLatin1Char('0'))
                           .arg(cbAno->currentText(), core::RecProj().sEmp));
}

// Lets envia run only with a recipient and a subject that are not blank; the message body may stay
// empty.
void TfrmEnvioCFe::btEnviarClick()
{
    const QString destinatario = edDestinatario->text().trimmed();
    if (destinatario.isEmpty()) {
        core::aviso(QStringLiteral("O destinatário não foi informado!"));
        if (edDestinatario->isEnabled() && edDestinatario->isVisible())
            edDestinatario->setFocus();
        return;
    }
    if (edAssunto->text().trimmed().isEmpty()) {
        core::aviso(QStringLiteral("O assunto da mensagem não foi informado!"));
        if (edAssunto->isEnabled() && edAssunto->isVisible())
            edAssunto->setFocus();
        return;
    }
    envia();
}

void TfrmEnvioCFe::envia()
{
    // Tested before anything else, so without a report no folder is created and no file is moved.
    RelatorioDocumentosFiscais *relatorio = relatorioDocumentosFiscais();
    if (!relatorio) {
        core::aviso(core::textoTelaIndisponivel());
        return;
    }
    const QString destinatario = edDestinatario->text().trimmed();
    const QString tipo = cbTipoFiscal->currentText();
    const QDate primeiro(ano(), mes(), 1);
    const QDateTime inicio(primeiro, QTime(0, 0));
    // The last day comes from the first of the next month minus one day: for February 2024 that is
    // the 29th, leap years included.
    const QDateTime fim(primeiro.addMonths(1).addDays(-1), QTime(23, 59, 59, 999));
    const ArquivosEnvioCFe a = ArquivosDoMes(tipo, mes(), ano());
    QDir().mkpath(a.pastaDocumentos);
    QDir().mkpath(a.pastaCancelados);
    if (!a.pastaCorrecao.isEmpty())
        QDir().mkpath(a.pastaCorrecao);

    // Only NF-e folders are cleaned: the CF-e files of SAT and MF-e are no NF-e documents.
    const bool pastaNFe = tipo == QStringLiteral("NFCE") || tipo == QStringLiteral("NFE");
    // NF-e is cleaned without asking; for NFC-e the count query must first find an issued sale in
    // the month. The short circuit spares NF-e the query.
    if (pastaNFe && (tipo == QStringLiteral("NFE") || QuantidadeEmitidos(core::conexao(), core::RecProj().iEmp, tipo, inicio, fim) > 0))
        SeparaNaoAutorizados(a.pastaDocumentos);

    // A report without rows ends the run here, before any archive is made, although rejected files
    // have already been moved by then.
    if (!relatorio->GeraRelatorioCFe(a.relatorioEmitidos, inicio, fim, tipo, a.pdfEmitidos)) {
        core::aviso(QStringLiteral("Sem dados no período!"), kTituloBackup);
        return;
    }
    // The answer is ignored on purpose of flow: a month without cancellations is no reason to
    // stop, and the attachment list checks whether the PDF exists.
    relatorio->GeraRelatorioCFe(a.relatorioCancelados, inicio, fim, tipo, a.pdfCancelados);

    const QString arquivador = core::Localiza7z();
    if (arquivador.isEmpty()) {
        core::aviso(QStringLiteral("Utilitário 7Zip não encontrado!"), kTituloBackup);
        return;
    }
    if (!CompactaXml(arquivador, a.pastaDocumentos, a.zipDocumentos)) {
        core::erro(QStringLiteral("Erro ao compactar os arquivos de venda!"), kTituloBackup);
        return;
    }
    // The sales archive above is mandatory, while this one and the correction one are attempted
    // only when their folder holds files.
    if (pastaComArquivos(a.pastaCancelados) && !CompactaXml(arquivador, a.pastaCancelados, a.zipCancelados)) {
        core::erro(QStringLiteral("Erro ao compactar os arquivos de cancelamento!"), kTituloBackup);
        return;
    }
    if (!a.pastaCorrecao.isEmpty() && pastaComArquivos(a.pastaCorrecao) && !CompactaXml(arquivador, a.pastaCorrecao, a.zipCorrecao)) {
        core::erro(QStringLiteral("Erro ao compactar os arquivos de correção!"), kTituloBackup);
        return;
    }

    // The sales zip goes in unchecked because its creation has just succeeded; the others are
    // optional and join when they have a name and exist.
    QStringList anexos{a.zipDocumentos};
    for (const QString &f : {a.zipCancelados, a.pdfEmitidos, a.pdfCancelados, a.zipCorrecao})
        if (!f.isEmpty() && QFile::exists(f))
            anexos << f;
    // The recipients are kept whatever the outcome of the sending.
    try {
        enviaEmail(destinatario, edAssunto->text().trimmed(), meMensagem->toPlainText(), anexos);
    } catch (...) {
        // Stores the recipients and rethrows, so the error still reaches the caller.
        settings_print::chaves::EDEMAILENVIOCFE.gravar(destinatario);
        throw;
    }
    settings_print::chaves::EDEMAILENVIOCFE.gravar(destinatario);
}

} // namespace fiscal
