/*
 * Turns a logical printer name such as COZINHA into a configured ESC/POS driver, and prints test
 * tickets and explains missing settings on top of that. A name is looked up as an XML layout file,
 * the file is read into a LayoutImpressora, its values are copied to one of two driver objects,
 * and that driver is activated before text is sent to it. Activating one driver through these
 * routines first deactivates the other. Failures end as a false result, already reported to the
 * print monitor or in an error box. The driver pair, the monitor and the graphic test hook are
 * process-wide and can be replaced through setters.
 */
#include "settings_print/LayoutImpressoraPOS.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/uFuncoesConfig.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace settings_print {

using platform::TDAZuPosPrinter;

namespace {

// Shared by LerLayoutImpressora and GravarLayoutImpressora, which must agree on each key or a
// saved value is not read back.
const char *const kChaveModelo = "MODELO";

// The literals hold accented text such as "Salão" in UTF-8; decoding them as Latin-1 would garble
// the accents.
QString str(const char *s)
{
    return QString::fromUtf8(s);
}

// A printer name that can become part of a file name: no folder separators, no "..".
bool nomeValido(const QString &nome)
{
    // The tests run on the trimmed name, so a name made of blanks is refused too.
    // CaminhoLayoutImpressora trims again when it builds the path.
    const QString n = nome.trimmed();
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\'))
           && !n.contains(QLatin1String("..")) && !n.contains(QChar(0));
}

// Built on first use. Until setMonitorImpressao is called there is no log function, so a failure
// in monitor mode only beeps.
MonitorImpressao &monitorInstalado()
{
    static MonitorImpressao m{nullptr, [] { QApplication::beep(); }};
    return m;
}

// Starts as an empty function; testaImpressora takes emptiness as the sign to print its own
// report.
TesteImpressaoGrafica &testeGraficoInstalado()
{
    static TesteImpressaoGrafica t;
    return t;
}

// Returns a reference to the pointer so that setImpressorasPOS can assign through it. Null means
// that the built-in pair of impressorasPOS is used.
ImpressorasPOS *&impressorasInstaladas()
{
    static ImpressorasPOS *p = nullptr;
    return p;
}

QString mensagemDe(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The loaders' failure report: the print monitor's log with a beep, or an error box.
void relataFalha(const QString &nome, const QString &detalhe, bool segundo)
{
    // The log line is the same for both drivers, but the error box names the printer only for the
    // first one. The QString wrapped around both arms gives the conditional a single type, even
    // where Qt's string builder makes each concatenation a type of its own.
    ReportaFalhaImpressora(QStringLiteral("Erro ao iniciar a impressora:") + nome + QStringLiteral(" ! Detalhes: "), detalhe,
                           segundo ? QString(QStringLiteral("Erro ao iniciar a impressora! Detalhes:\n") + detalhe)
                                   : QString(QStringLiteral("Erro ao iniciar a impressora:") + nome
                                                   + QStringLiteral("! Detalhes:\n") + detalhe));
}

// The settings screen's printing page, from the ribbon.
QString paginaImpressoras()
{
    return QStringLiteral("\"8 - CONFIGURAÇÃO DO SISTEMA\" > \"CONFIGURAÇÃO PRINCIPAL\" > \"Impressoras\"");
}

// The row of a logical printer on that page.
QString caminhoLinha(const ImpressoraLogica &imp)
{
    // Trimmed because a label may carry a trailing blank, as "Balcão " does, which would show
    // inside the quotes.
    return paginaImpressoras() + QStringLiteral(", na linha \"%1\"").arg(imp.rotulo.trimmed());
}

// Common body of the two loaders. Both callers pass the target driver again as primeiroADesativar,
// so it is released first and the other driver after it. The result is the driver's own active
// state, so false can also come back without an exception and without a report.
bool configura(TDAZuPosPrinter &alvo, TDAZuPosPrinter &primeiroADesativar, TDAZuPosPrinter &segundoADesativar,
               const QString &impressora, bool segundo)
{
    const QString nome = impressora.toUpper();
    try {
        // Both drivers are released before the layout is looked up. A call that fails on a missing
        // layout therefore still leaves the previously active printer deactivated, and the caller
        // must configure it again before printing.
        primeiroADesativar.Desativar();
        segundoADesativar.Desativar();
        const QString arquivo = LocalizaLayoutImpressora(nome);
        if (arquivo.isEmpty())
            throw platform::EDAZuException(QStringLiteral("Configuração do modo ESC/POS da impressora ") + nome
                                           + QStringLiteral(" não encontrada!\n") + OndeConfigurarImpressora(nome));
        // The first driver prints QR codes with a fixed module width of 6, the second uses the
        // file's width. With LARGURAMODULO = 4 in the file, the first gets 6 and the second 4. The
        // settings go in before Ativar, while the driver is inactive.
        AplicaLayoutImpressora(alvo, LerLayoutImpressora(arquivo), segundo ? 0 : 6);
        alvo.Ativar();
        return alvo.Ativo();
    } catch (const std::exception &e) {
        // Activation may have failed halfway, so the target is released. An exception from this
        // cleanup is swallowed; otherwise it would leave the function and the original error would
        // never be reported.
        try {
            alvo.Desativar();
        } catch (...) {
        }
        relataFalha(nome, mensagemDe(e), segundo);
        return false;
    }
}

} // namespace

// ---- logical printers ----

QStringList NomesModosImpressao()
{
    return {QStringLiteral("Modo gráfico"), QStringLiteral("ESC/POS (Serial)"), QStringLiteral("Monitor de Produção")};
}

// Order and keys are relied on elsewhere: the lookups return the first matching row, and the names
// must stay in upper case because searches are converted to it. Numbers 1 to 7 mark production
// printers and 0 the others. SALAO and AMBIENTE store their settings under the COZINHA2 and BAR2
// keys, so deriving a key from the name would miss them.
const QList<ImpressoraLogica> &ImpressorasLogicas()
{
    static const QList<ImpressoraLogica> lista = {
        {str("BALCAO"), 1, str("Balcão "), str("Balcão"), str("CAMIMPBALCAO"), str("CXMODOIMPBALCAO"), str("cxModoImpBalcao"), 3},
        {str("COZINHA"), 2, str("Cozinha"), str("Cozinha"), str("CAMIMPCOZINHA"), str("CXMODOIMPCOZINHA"), str("cxModoImpCozinha"), 3},
        {str("BAR"), 3, str("Bar"), str("Bar"), str("CAMIMPBAR1"), str("CXMODOIMPBAR"), str("cxModoImpBar"), 3},
        {str("SALAO"), 4, str("Salão"), str("Salão"), str("CAMIMPCOZINHA2"), str("CXMODOIMPCOZINHA2"), str("cxModoImpCozinha2"), 3},
        {str("AMBIENTE"), 5, str("Ambiente"), str("Ambiente"), str("CAMIMPBAR2"), str("CXMODOIMPBAR2"), str("cxModoImpBar2"), 3},
        {str("EXTRA1"), 6, str("Extra 1"), str("Extra 1"), str("CAMIMPEXTRA1"), str("CXMODOIMPEXTRA1"), str("cxModoImpExtra1"), 3},
        {str("EXTRA2"), 7, str("Extra 2"), str("Extra 2"), str("CAMIMPEXTRA2"), str("CXMODOIMPEXTRA2"), str("cxModoImpExtra2"), 3},
        {str("CAIXA"), 0, str("Caixa"), str("Caixa"), str("CAMIMPCAIXA"), str("CXMODOIMPCAIXA"), str("cxModoImpCaixa"), 3},
        {str("DELIVERY"), 0, str("Delivery"), str("Delivery"), str("CAMIMPDELIVERY"), str("CXMODOIMPDELIVERY"), str("cxModoImpDelivery"), 3},
        {str("TERMICA"), 0, str("Etiqueta térmica"), str("Térmica"), str("CAMIMPARGOX"), str("CXMODOIMPTERMICA"), str("cxModoImpTermica"), 2},
    };
    return lista;
}

// Ignores case and surrounding blanks, so " caixa " finds CAIXA. The pointer refers to the static
// table: it stays valid while the program runs and must not be deleted. Null when the name is
// unknown.
const ImpressoraLogica *ImpressoraLogicaPorNome(const QString &nome)
{
    const QString n = nome.trimmed().toUpper();
    for (const ImpressoraLogica &i : ImpressorasLogicas())
        if (i.nome == n)
            return &i;
    return nullptr;
}

const ImpressoraLogica *ImpressoraLogicaPorNumero(int numero)
{
    // Three rows carry the number 0. Without this guard a search for 0 would return CAIXA, the
    // first of them, as if it were a production printer.
    if (numero < 1)
        return nullptr;
    for (const ImpressoraLogica &i : ImpressorasLogicas())
        if (i.numeroProducao == numero)
            return &i;
    return nullptr;
}

// Returns copies in table order, which is also ascending production number.
QList<ImpressoraLogica> ImpressorasProducao()
{
    QList<ImpressoraLogica> r;
    for (const ImpressoraLogica &i : ImpressorasLogicas())
        if (i.numeroProducao > 0)
            r.append(i);
    return r;
}

// An unknown printer counts as graphic, so callers need no separate check of the name.
int ModoImpressaoDe(const QString &nome)
{
    const ImpressoraLogica *i = ImpressoraLogicaPorNome(nome);
    if (!i)
        return mdGrafico;
    // The entry is dereferenced directly, so a mode key added to the printer table must also be
    // registered among the configuration keys.
    const EntradaChave *chave = EntradaDaChave(i->chaveModo);
    return LerChave(*chave, ArquivoConfiguracaoChaves()).toInt();
}

// ---- layout files ----

QString CaminhoLayoutImpressora(const QString &nome)
{
    // A refused name gives an empty path, which LocalizaLayoutImpressora passes on as "not found".
    // For "caixa" the result is CONF/IMP_CAIXA.xml under the program's folder.
    if (!nomeValido(nome))
        return {};
    return core::appPath(QStringLiteral("CONF/IMP_") + nome.trimmed().toUpper() + QStringLiteral(".xml"));
}

QString LocalizaLayoutImpressora(const QString &nome)
{
    const QString caminho = CaminhoLayoutImpressora(nome);
    if (caminho.isEmpty())
        return {};
    // The exact path is tried first, so it wins over variants in other case and the folders are
    // scanned only when it fails.
    const QFileInfo exato(caminho);
    if (exato.isFile())
        return caminho;

    // A folder or file copied from elsewhere may differ in case (conf/imp_caixa.XML).
    QDir raiz(core::appDir());
    QString pasta;
    // A folder named exactly CONF ends the search and wins. With only variants such as "conf" and
    // "Conf", the last one listed is kept.
    for (const QString &d : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (d.compare(QLatin1String("CONF"), Qt::CaseInsensitive) == 0) {
            pasta = raiz.filePath(d);
            if (d == QLatin1String("CONF"))
                break;
        }
    if (pasta.isEmpty())
        return {};
    const QString esperado = exato.fileName();
    const QDir conf(pasta);
    // Only the file name is compared, without regard to case, and the first match in the listing
    // is returned. The real spelling on disk is returned, which a case-sensitive file system needs
    // to open the file.
    for (const QString &f : conf.entryList(QDir::Files))
        if (f.compare(esperado, Qt::CaseInsensitive) == 0)
            return conf.filePath(f);
    return {};
}

QString FormasPortaImpressora(const QString &nome)
{
    const QString formas = QStringLiteral("A porta pode ser uma impressora de rede (TCP:192.168.0.100:9100), uma fila do "
                                          "CUPS (CUPS:nome-da-fila), uma porta USB ou serial (/dev/usb/lp0, COM1) ou um "
                                          "arquivo, para testar sem impressora");
    // Without a printer name there is no example file to show, so the sentence just ends.
    if (nome.trimmed().isEmpty())
        return formas + QLatin1Char('.');
    return formas + QStringLiteral(" (%1).").arg(ArquivoTesteImpressora(nome));
}

// The name goes in lower case: CAIXA gives impressao_caixa.txt in the program's folder.
QString ArquivoTesteImpressora(const QString &nome)
{
    return core::appPath(QStringLiteral("impressao_%1.txt").arg(nome.trimmed().toLower()));
}

// Sets only four fields; the rest keep the defaults of the struct itself.
LayoutImpressora LayoutImpressora::PadraoConfiguracao()
{
    LayoutImpressora l;
    l.COLUNAS = 48;
    l.LINHASPULAR = 5;
    l.PAGINADECODIGO = platform::pc1252;
    l.TRADUZIRTAGS = true;
    return l;
}

// The values of p are passed as the default for each key, so a file with few keys yields p with
// those keys replaced. A new layout field has to be added here, in GravarLayoutImpressora and in
// AplicaLayoutImpressora to take effect.
LayoutImpressora LerLayoutImpressora(const QString &arquivo, const LayoutImpressora &p)
{
    const auto inteiro = [&](const char *chave, int padrao) {
        return core::LerIntegerConfig(QString::fromLatin1(chave), arquivo, padrao);
    };
    const auto texto = [&](const char *chave, const QString &padrao) {
        return core::LerStringConfig(QString::fromLatin1(chave), arquivo, padrao);
    };
    const auto logico = [&](const char *chave, bool padrao) {
        return core::LerBooleanConfig(QString::fromLatin1(chave), arquivo, padrao);
    };
    LayoutImpressora l;
    l.MODELO = inteiro(kChaveModelo, p.MODELO);
    l.COLUNAS = inteiro("COLUNAS", p.COLUNAS);
    l.ESPACOENTRELINHAS = inteiro("ESPACOENTRELINHAS", p.ESPACOENTRELINHAS);
    l.LINHASBUFFER = inteiro("LINHASBUFFER", p.LINHASBUFFER);
    l.LINHASPULAR = inteiro("LINHASPULAR", p.LINHASPULAR);
    l.PAGINADECODIGO = inteiro("PAGINADECODIGO", p.PAGINADECODIGO);
    l.LARGURA = inteiro("LARGURA", p.LARGURA);
    l.ALTURA = inteiro("ALTURA", p.ALTURA);
    l.TIPO = inteiro("TIPO", p.TIPO);
    l.LARGURAMODULO = inteiro("LARGURAMODULO", p.LARGURAMODULO);
    l.ERRORLEVEL = inteiro("ERRORLEVEL", p.ERRORLEVEL);
    l.KC1 = inteiro("KC1", p.KC1);
    l.KC2 = inteiro("KC2", p.KC2);
    l.FATORX = inteiro("FATORX", p.FATORX);
    l.FATORY = inteiro("FATORY", p.FATORY);
    l.PORTA = texto("PORTA", p.PORTA);
    l.ARQLOG = texto("ARQLOG", p.ARQLOG);
    l.CONTROLEPORTA = logico("CONTROLEPORTA", p.CONTROLEPORTA);
    l.TRADUZIRTAGS = logico("TRADUZIRTAGS", p.TRADUZIRTAGS);
    l.IGNORARTAGS = logico("IGNORARTAGS", p.IGNORARTAGS);
    l.HRI = logico("HRI", p.HRI);
    return l;
}

// Writes the same keys that LerLayoutImpressora reads, after the file has been created. All fields
// are written, including those still at their defaults, so later changes to the defaults do not
// reach a saved printer.
void GravarLayoutImpressora(const QString &arquivo, const LayoutImpressora &l)
{
    core::CriaArquivoConfig(arquivo);
    const auto inteiro = [&](const char *chave, int v) { core::GravaIntegerConfig(QString::fromLatin1(chave), v, arquivo); };
    const auto texto = [&](const char *chave, const QString &v) {
        core::GravaStringConfig(QString::fromLatin1(chave), v, arquivo);
    };
    const auto logico = [&](const char *chave, bool v) { core::GravaBooelanConfig(QString::fromLatin1(chave), v, arquivo); };
    inteiro(kChaveModelo, l.MODELO);
    texto("PORTA", l.PORTA);
    texto("ARQLOG", l.ARQLOG);
    inteiro("LINHASBUFFER", l.LINHASBUFFER);
    inteiro("LINHASPULAR", l.LINHASPULAR);
    inteiro("ESPACOENTRELINHAS", l.ESPACOENTRELINHAS);
    inteiro("COLUNAS", l.COLUNAS);
    logico("CONTROLEPORTA", l.CONTROLEPORTA);
    logico("TRADUZIRTAGS", l.TRADUZIRTAGS);
    logico("IGNORARTAGS", l.IGNORARTAGS);
    inteiro("PAGINADECODIGO", l.PAGINADECODIGO);
    logico("HRI", l.HRI);
    inteiro("LARGURA", l.LARGURA);
    inteiro("ALTURA", l.ALTURA);
    inteiro("TIPO", l.TIPO);
    inteiro("LARGURAMODULO", l.LARGURAMODULO);
    inteiro("ERRORLEVEL", l.ERRORLEVEL);
    inteiro("KC1", l.KC1);
    inteiro("KC2", l.KC2);
    inteiro("FATORX", l.FATORX);
    inteiro("FATORY", l.FATORY);
}

void AplicaLayoutImpressora(TDAZuPosPrinter &d, const LayoutImpressora &l, int moduloQRFixo)
{
    // Cutting is not part of the layout file: it is switched on here for each configured printer,
    // replacing the false set by the ImpressorasPOS constructor.
    d.setCortaPapel(true);
    d.setModelo(platform::ModeloDeOrdinal(l.MODELO));
    d.setPorta(l.PORTA);
    d.setArqLog(l.ARQLOG);
    d.setLinhasBuffer(l.LINHASBUFFER);
    d.setLinhasEntreCupons(l.LINHASPULAR);
    d.setEspacoEntreLinhas(l.ESPACOENTRELINHAS);
    d.setColunasFonteNormal(l.COLUNAS);
    d.setControlePorta(l.CONTROLEPORTA);
    d.setTraduzirTags(l.TRADUZIRTAGS);
    d.setIgnorarTags(l.IGNORARTAGS);
    d.setPaginaDeCodigo(platform::PaginaCodigoDeOrdinal(l.PAGINADECODIGO));
    d.ConfigBarras.MostrarCodigo = l.HRI;
    d.ConfigBarras.LarguraLinha = l.LARGURA;
    d.ConfigBarras.Altura = l.ALTURA;
    d.ConfigQRCode.Tipo = l.TIPO;
    // A positive moduloQRFixo overrides the file; 0 lets LARGURAMODULO through.
    d.ConfigQRCode.LarguraModulo = moduloQRFixo > 0 ? moduloQRFixo : l.LARGURAMODULO;
    d.ConfigQRCode.ErrorLevel = l.ERRORLEVEL;
    d.ConfigLogo.KeyCode1 = l.KC1;
    d.ConfigLogo.KeyCode2 = l.KC2;
    d.ConfigLogo.FatorX = l.FATORX;
    d.ConfigLogo.FatorY = l.FATORY;
}

// ---- the main form's drivers ----

void ReportaFalhaImpressora(const QString &linhaLog, const QString &detalhe, const QString &mensagemCaixa)
{
    // The two outputs exclude each other: in monitor mode linhaLog and detalhe go to the log and
    // no box opens, otherwise only mensagemCaixa is shown.
    if (core::RecProj().MonitorImpressao) {
        const MonitorImpressao &m = monitorInstalado();
        // Either function may be empty, and calling an empty std::function throws, so each is
        // tested on its own.
        if (m.log) {
            m.log(linhaLog);
            m.log(QStringLiteral("     ") + detalhe);
        }
        if (m.beep)
            m.beep();
        return;
    }
    core::MessageRequest req;
    req.title = QStringLiteral("Atenção");
    req.icon = core::MsgIcon::Error;
    req.text = mensagemCaixa;
    core::dialogs().message(req);
}

void setMonitorImpressao(MonitorImpressao monitor)
{
    // Replaces both functions together. A monitor given without a beep also removes the default
    // one.
    monitorInstalado() = std::move(monitor);
}

// Starting state of both drivers until a layout is applied; AplicaLayoutImpressora overwrites all
// four of these settings.
ImpressorasPOS::ImpressorasPOS()
{
    for (TDAZuPosPrinter *d : {&DAZuPosPrinter1, &DAZuPosPrinter2}) {
        d->setModelo(platform::ppEscPosEpson);
        d->ConfigQRCode.Tipo = 2;
        d->ConfigQRCode.LarguraModulo = 4;
        d->setCortaPapel(false);
    }
}

bool ImpressorasPOS::ConfiguraImpressoraPOS(const QString &impressora)
{
    return configura(DAZuPosPrinter1, DAZuPosPrinter1, DAZuPosPrinter2, impressora, false);
}

// Mirror of ConfiguraImpressoraPOS with the drivers swapped. Since it deactivates the first
// driver, text for that one must be sent before this call or after configuring it again.
bool ImpressorasPOS::ConfiguraImpressoraPOS2(const QString &impressora)
{
    return configura(DAZuPosPrinter2, DAZuPosPrinter2, DAZuPosPrinter1, impressora, true);
}

// The built-in pair is created only when first needed and then kept, so its drivers hold their
// settings between calls.
ImpressorasPOS &impressorasPOS()
{
    if (!impressorasInstaladas()) {
        static ImpressorasPOS padrao;
        return padrao;
    }
    return *impressorasInstaladas();
}

// The pointer is stored without taking ownership, so the object must outlive its use. Passing null
// returns to the built-in pair.
void setImpressorasPOS(ImpressorasPOS *impressoras)
{
    impressorasInstaladas() = impressoras;
}

bool ConfiguraImpressoraPOS(const QString &impressora)
{
    return impressorasPOS().ConfiguraImpressoraPOS(impressora);
}

bool ConfiguraImpressoraPOS2(const QString &impressora)
{
    return impressorasPOS().ConfiguraImpressoraPOS2(impressora);
}

// Reconfigures the first driver on each call and leaves it active afterwards. False means that
// configuration failed and was already reported; an exception thrown by Imprimir itself is not
// caught here and reaches the caller.
bool ImprimirTextoPOS(const QString &impressora, const QString &texto)
{
    if (!ConfiguraImpressoraPOS(impressora))
        return false;
    impressorasPOS().DAZuPosPrinter1.Imprimir(texto, false, true, true, 1);
    return true;
}

// ---- the settings screen's printer routines ----

QStringList LinhasTesteImpressao(const QString &impressoraSistema, const QString &nomeLogico)
{
    // The <n> opened on the title line is closed only after the mode line, so these lines belong
    // together and must keep their order.
    return {QStringLiteral("</zera>"),
            QStringLiteral("</linha_dupla>"),
            QStringLiteral("</fn></ce>"),
            QStringLiteral("<n>TESTE DE IMPRESSÃO"),
            QStringLiteral("Impressora: ") + impressoraSistema,
            QStringLiteral("Local: ") + nomeLogico,
            QStringLiteral("Modo ESC/POS "),
            QStringLiteral("</n></linha_dupla>"),
            QStringLiteral("</corte_total>")};
}

std::unique_ptr<reports::Report> repTesteImpressao(const QString &impressoraSistema, const QString &nomeLogico)
{
    auto r = std::make_unique<reports::Report>();
    r->title = QStringLiteral("TESTE DE IMPRESSÃO");
    // The 72 mm roll less 2 mm of margin on each side leaves the 68 mm used as label width below;
    // change these values together.
    r->page = reports::PageSetup::roll(reports::mmToPx(72));
    r->page.marginsMM = QMarginsF(2, 2, 2, 2);
    r->variables.insert(QStringLiteral("sImpressora"), impressoraSistema);
    r->variables.insert(QStringLiteral("sImpressoraLocal"), nomeLogico);
    reports::Band &b = r->addBand(QStringLiteral("bdTeste"), 100);
    const double largura = reports::mmToPx(68);
    // The names in square brackets must match the variables inserted above, which supply their
    // text.
    const struct {
        const char *nome, *texto;
        bool negrito;
    } linhas[] = {{"lbTitulo", "TESTE DE IMPRESSÃO", true},
                  {"lbImpressora", "Impressora: [sImpressora]", false},
                  {"lbLocal", "Local: [sImpressoraLocal]", false},
                  {"lbModo", "Modo Gráfico", false}};
    // Labels 20 high are placed 24 apart, at 0, 24, 48 and 72. The last ends at 92, inside the
    // band's height of 100; a fifth line would need a taller band.
    double y = 0;
    for (const auto &l : linhas) {
        auto &lb = b.add<reports::Label>(QString::fromLatin1(l.nome), QRectF(0, y, largura, 20));
        lb.text = QString::fromUtf8(l.texto);
        lb.font.size = l.negrito ? 10 : 8;
        lb.font.bold = l.negrito;
        lb.textAlign = Qt::AlignHCenter | Qt::AlignTop;
        lb.wordWrap = true;
        lb.autoSize = true;
        y += 24;
    }
    return r;
}

void setTesteImpressaoGrafica(TesteImpressaoGrafica teste)
{
    testeGraficoInstalado() = std::move(teste);
}

void testaImpressora(const QString &impressoraSistema, const QString &nomeLogico, int modo)
{
    // Anything other than ESC/POS takes the graphic path, including the production monitor mode.
    if (modo != mdEscPos) {
        if (testeGraficoInstalado()) {
            testeGraficoInstalado()(impressoraSistema, nomeLogico);
            return;
        }
        auto rep = repTesteImpressao(impressoraSistema, nomeLogico);
        reports::PrintJob job;
        job.printerName = impressoraSistema;
        job.title = rep->title;
        reports::printTarget().print(rep->prepare(), job);
        return;
    }
    // In ESC/POS mode the logical name selects the layout and with it the port. The system
    // printer's name is only text on the ticket.
    if (!ConfiguraImpressoraPOS(nomeLogico))
        return;
    TDAZuPosPrinter &p = impressorasPOS().DAZuPosPrinter1;
    p.Buffer << LinhasTesteImpressao(impressoraSistema, nomeLogico);
    p.Imprimir();
}

QString MensagemImpressoraNaoConfigurada(const QString &nomeLogico)
{
    const ImpressoraLogica *imp = ImpressoraLogicaPorNome(nomeLogico);
    if (!imp)
        return QStringLiteral("A impressora \"%1\" não está configurada neste computador.").arg(nomeLogico);
    // The cash-desk printer has its own wording; the others are quoted by caption, so BAR reads: A
    // impressora "Bar".
    const QString qual = imp->nome == QLatin1String("CAIXA") ? QStringLiteral("A impressora do caixa")
                                                               : QStringLiteral("A impressora \"%1\"").arg(imp->legenda);
    return qual + QStringLiteral(" não está configurada neste computador.\r\nEscolha-a em ") + caminhoLinha(*imp)
           + QStringLiteral(" (configuração %1).").arg(imp->chaveImpressora);
}

QString OndeConfigurarImpressora(const QString &nomeLogico)
{
    const ImpressoraLogica *imp = ImpressoraLogicaPorNome(nomeLogico);
    const QString linha = imp ? caminhoLinha(*imp) : paginaImpressoras();
    // The placeholder is filled before the port description is appended, so a percent sign in the
    // test file's path is not taken for another placeholder.
    return QStringLiteral("A impressora é definida em %1: uma impressora do sistema em \"Modo gráfico\" ou, em "
                          "\"ESC/POS (Serial)\", a porta em \"Configurar\". ")
               .arg(linha)
           + FormasPortaImpressora(nomeLogico);
}

bool VerificaConfigImpPOS(int modo, const QString &legenda, const QString &nomeLogico)
{
    // For ESC/POS only the existence of the layout file is checked; a wrong port shows up later,
    // when the driver is activated. The other modes pass without a check.
    if (modo != mdEscPos || !LocalizaLayoutImpressora(nomeLogico).isEmpty())
        return true;
    core::informacao(QStringLiteral("A impressora ") + legenda
                         + QStringLiteral(" foi definida como ESC/POS porém esta não foi configurada! ")
                         + QStringLiteral("Faça a configuração antes de continuar"),
                     QStringLiteral("Atenção"));
    return false;
}

} // namespace settings_print
