/*
 * Turns text with inline tags into printer bytes and sends them through a device. A print call
 * joins the buffered lines, translates them into parts and passes the parts to one routine that
 * finds the port, opens it if needed and closes it again if it did. During translation plain text
 * collects until a tag takes effect; it is then wrapped and encoded, and the tag's command bytes
 * follow. The model's command object supplies bytes and widths, with a plain-text one replacing it
 * when no commands are wanted. Font state belongs to the printer object, so it carries over to the
 * next translation.
 */
#include "platform/DAZuPosPrinter.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QImage>

#include <utility>

namespace platform {

namespace {

// A value added here needs an entry in tabelaTags() and a case in aplicar(). Several spellings may
// share one value, as the two partial cut tags do.
enum class Tag {
    Negrito, NegritoFim, Expandido, ExpandidoFim, Alto, AltoFim, Condensado, CondensadoFim,
    Sublinhado, SublinhadoFim, Invertido, InvertidoFim, Italico, ItalicoFim, FonteNormal,
    AlinhaEsquerda, AlinhaCentro, AlinhaDireita,
    Zera, Reset, LineFeed, PularLinhas, CorteParcial, CorteTotal, AbreGaveta,
    LinhaSimples, LinhaDupla, Logo,
    ModoPagina, ModoPaginaFim, ModoPaginaConfigurar,
    // tags with content: <tag>content</tag>
    Bmp, QRCode, QRCodeTipo, QRCodeErro, QRCodeLargura,
    MpDirecao, MpEsquerda, MpTopo, MpAltura, MpLargura, MpEspaco,
    Barras,
};

// With conteudo set, the scanner looks for the matching closing tag and passes the text between as
// data. The field barras is read only when tag is Barras.
struct InfoTag {
    Tag tag;
    bool conteudo = false;
    TDAZuPosTipoBarras barras = TDAZuPosTipoBarras::Code128;
};

// The keys are the complete tags, angle brackets and slash included, and the lookup is case
// sensitive, so "<N>" is not a tag. The table is built on the first call and shared afterwards.
const QHash<QString, InfoTag> &tabelaTags()
{
    static const QHash<QString, InfoTag> t = [] {
        QHash<QString, InfoTag> h;
        auto simples = [&](const char *nome, Tag tag) { h.insert(QString::fromLatin1(nome), InfoTag{tag}); };
        auto conteudo = [&](const char *nome, Tag tag) { h.insert(QString::fromLatin1(nome), InfoTag{tag, true}); };
        auto barras = [&](const char *nome, TDAZuPosTipoBarras b) {
            h.insert(QString::fromLatin1(nome), InfoTag{Tag::Barras, true, b});
        };
        simples("<n>", Tag::Negrito);
        simples("</n>", Tag::NegritoFim);
        simples("<e>", Tag::Expandido);
        simples("</e>", Tag::ExpandidoFim);
        simples("<a>", Tag::Alto);
        simples("</a>", Tag::AltoFim);
        simples("<c>", Tag::Condensado);
        simples("</c>", Tag::CondensadoFim);
        simples("<s>", Tag::Sublinhado);
        simples("</s>", Tag::SublinhadoFim);
        simples("<in>", Tag::Invertido);
        simples("</in>", Tag::InvertidoFim);
        simples("<i>", Tag::Italico);
        simples("</i>", Tag::ItalicoFim);
        simples("</fn>", Tag::FonteNormal);
        // Both spellings set the same alignment, so "<ce>x</ce>" leaves centring in force after
        // the x. Another alignment tag, a reset or a zera is what ends it.
        simples("</ae>", Tag::AlinhaEsquerda);
        simples("<ae>", Tag::AlinhaEsquerda);
        simples("</ce>", Tag::AlinhaCentro);
        simples("<ce>", Tag::AlinhaCentro);
        simples("</ad>", Tag::AlinhaDireita);
        simples("<ad>", Tag::AlinhaDireita);
        simples("</zera>", Tag::Zera);
        simples("</reset>", Tag::Reset);
        simples("</lf>", Tag::LineFeed);
        simples("</pular_linhas>", Tag::PularLinhas);
        simples("</corte>", Tag::CorteParcial);
        simples("</corte_parcial>", Tag::CorteParcial);
        simples("</corte_total>", Tag::CorteTotal);
        simples("</abre_gaveta>", Tag::AbreGaveta);
        simples("</linha_simples>", Tag::LinhaSimples);
        simples("</linha_dupla>", Tag::LinhaDupla);
        simples("</logo>", Tag::Logo);
        simples("<mp>", Tag::ModoPagina);
        // Page mode is a pair of simple tags, not one tag with content, because the text between
        // them must itself be scanned for tags.
        simples("</mp>", Tag::ModoPaginaFim);
        simples("</mp_configurar>", Tag::ModoPaginaConfigurar);
        conteudo("<bmp>", Tag::Bmp);
        conteudo("<qrcode>", Tag::QRCode);
        conteudo("<qrcode_tipo>", Tag::QRCodeTipo);
        conteudo("<qrcode_error>", Tag::QRCodeErro);
        conteudo("<qrcode_largura>", Tag::QRCodeLargura);
        conteudo("<mp_direcao>", Tag::MpDirecao);
        conteudo("<mp_esquerda>", Tag::MpEsquerda);
        conteudo("<mp_topo>", Tag::MpTopo);
        conteudo("<mp_altura>", Tag::MpAltura);
        conteudo("<mp_largura>", Tag::MpLargura);
        conteudo("<mp_espaco>", Tag::MpEspaco);
        barras("<ean8>", TDAZuPosTipoBarras::EAN8);
        barras("<ean13>", TDAZuPosTipoBarras::EAN13);
        barras("<std>", TDAZuPosTipoBarras::Std25);
        barras("<inter>", TDAZuPosTipoBarras::Inter25);
        barras("<code11>", TDAZuPosTipoBarras::Code11);
        barras("<code39>", TDAZuPosTipoBarras::Code39);
        barras("<code93>", TDAZuPosTipoBarras::Code93);
        barras("<code128>", TDAZuPosTipoBarras::Code128);
        barras("<code128c>", TDAZuPosTipoBarras::Code128C);
        barras("<upca>", TDAZuPosTipoBarras::UPCA);
        barras("<codabar>", TDAZuPosTipoBarras::Codabar);
        barras("<msi>", TDAZuPosTipoBarras::MSI);
        return h;
    }();
    return t;
}

// On failure valor keeps its former value, so a rejected tag leaves the setting as it was. Blanks
// around the number are accepted; an empty text is not.
bool lerInteiro(const QString &texto, int minimo, int maximo, int &valor)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok || v < minimo || v > maximo)
        return false;
    valor = v;
    return true;
}

// Alphanumeric capacity of model-2 QR codes at error level M, versions 1 to 15.
constexpr int capacidadeAlfaNumM[] = {20, 38, 61, 90, 122, 154, 178, 221, 262, 311, 366, 419, 483, 528, 600};

// The widest module, from the preferred one down to 2, at which the bar code fits the width (0 when none does).
int moduloCodigoBarras(const TDAZuPosPrinterClass &cmd, TDAZuPosTipoBarras tipo, const QByteArray &dados,
                       int preferido, int largura)
{
    // A preferred module below 2 never enters the loop and gives 0 as well.
    for (int modulo = preferido; modulo >= 2; --modulo) {
        const int l = cmd.LarguraCodigoBarras(tipo, dados, modulo);
        // A width of 0 means the command object gives no bar code for this data, and a narrower
        // module would not change that.
        if (l == 0)
            return 0;
        if (largura <= 0 || l <= largura)
            return modulo;
    }
    return 0;
}

// The widest module, from the settings' down to 1, at which the QR code fits the width.
int moduloQRCode(const TDAZuPosPrinterClass &cmd, const QByteArray &dados, const TDAZuConfigQRCode &cfg, int largura)
{
    TDAZuConfigQRCode c = cfg;
    // Module 1 is accepted without a width test, so unlike the bar code search this one does not
    // report a code that is still too wide.
    for (c.LarguraModulo = cfg.Modulo(); c.LarguraModulo > 1; --c.LarguraModulo) {
        if (largura <= 0 || cmd.LarguraQRCode(dados, c) <= largura)
            break;
    }
    return c.LarguraModulo;
}

} // namespace

// One translation: the bytes produced so far, cut into parts of LinhasBuffer text lines.
struct TDAZuPosPrinter::Traducao {
    const TDAZuPosPrinter &impressora;
    const TDAZuPosPrinterClass &cmd;
    // The members from the first down to texto are filled by position in
    // TDAZuPosPrinter::traduzir, so inserting or moving one there means changing that initializer
    // too.
    TDAZuPosPaginaCodigo pagina;
    bool codificar;
    QStringList naoSuportadas;
    // Holds at least one part from the start, since partes.last() is used everywhere without a
    // check.
    QList<QByteArray> partes{QByteArray()};
    int linhas = 0;
    // A reference to the printer's own state: a "<n>" left open in one document is still in force
    // in the next, and Colunas() sees the change.
    TDAZuPosEstadoFonte &fonte;
    // A copy of the printer's settings. The qrcode tags change it for this translation only.
    TDAZuConfigQRCode qr;
    // The mp_ tags only store values here; nothing reaches the printer until "</mp_configurar>" is
    // met.
    TDAZuPosRegiaoModoPagina regiao;
    // Plain text waiting to be wrapped. It must be flushed before any command that changes the
    // font or the position, or the command would act on text that stands before it.
    QString texto;

    // The line being printed: its width in dots and its last blank (a byte of partes.last()).
    int larguraLinha = 0;
    // An index into the current part, so it is valid only until a new part starts; -1 when the
    // line has no blank to break at.
    qsizetype ultimoBranco = -1;
    // Includes the blank itself, so that larguraLinha minus this value is the width of the word
    // after it.
    int larguraAteBranco = 0;
    bool modoPagina = false;
    bool regiaoDefinida = false;
    int larguraRegiao = 0;
    // Feeds after a cut wait for something printed; the stream does not end with them.
    bool aposCorte = false;
    // Kept in order, with the flag telling avanco() whether the feed counts as a text line for the
    // buffer limit.
    QList<std::pair<QByteArray, bool>> avancosPendentes;  // bytes, one text line

    void bytes(const QByteArray &b) { partes.last() += b; }
    // Used both for the code page command and for encoding the characters, so the two cannot
    // disagree.
    TDAZuPosPaginaCodigo paginaTexto() const { return codificar ? pagina : pcPadrao; }
    // The width text, bar codes and QR codes must fit in (0: no limit).
    int area() const { return modoPagina && regiaoDefinida ? larguraRegiao : impressora.LarguraImpressao(); }
    void novaLinha()
    {
        larguraLinha = 0;
        ultimoBranco = -1;
    }
    void fimDeLinha()
    {
        ++linhas;
        if (impressora.m_linhasBuffer > 0 && linhas % impressora.m_linhasBuffer == 0)
            partes.append(QByteArray());
        novaLinha();
    }
    // Must run before anything that leaves a mark on the paper, and before the line width is
    // tested, because the feeds it releases start a new line.
    void imprimivel()
    {
        if (!aposCorte)
            return;
        // Cleared before the replay; otherwise avanco() would put the same feeds back in the
        // queue.
        aposCorte = false;
        const auto pendentes = std::exchange(avancosPendentes, {});
        for (const auto &[b, umaLinha] : pendentes)
            avanco(b, umaLinha);
    }
    // Every feed except the wrapping breaks passes through here, so that the ones following a cut
    // can be held back. Feeds still waiting when the translation ends are dropped with it.
    void avanco(const QByteArray &b, bool umaLinha)
    {
        if (aposCorte) {
            avancosPendentes.append({b, umaLinha});
            return;
        }
        bytes(b);
        if (umaLinha)
            fimDeLinha();
        else
            novaLinha();
    }
    // Moves the unfinished word to the next line by overwriting the blank already written with a
    // line feed. Needs ultimoBranco to be 0 or more. Command bytes written after the blank stay
    // with the word.
    void quebraNoUltimoBranco()
    {
        QByteArray &parte = partes.last();
        parte[ultimoBranco] = '\n';
        // Copied before the truncation below, which would discard it.
        const QByteArray resto = parte.mid(ultimoBranco + 1);
        const int restante = larguraLinha - larguraAteBranco;
        ++linhas;
        if (impressora.m_linhasBuffer > 0 && linhas % impressora.m_linhasBuffer == 0) {
            // The truncation has to come before the append: adding to partes may move its elements
            // and leave the reference parte dangling.
            parte.truncate(ultimoBranco + 1);
            partes.append(resto);
        }
        novaLinha();
        // Set after novaLinha(), which zeroes it. With 84 dots on the line and the blank ending at
        // 60, the new line starts with 24 dots already used.
        larguraLinha = restante;
    }
    // Wraps at words. With 12-dot characters and a limit of 84, "aaaa bbbb" reaches 84 at the
    // second b; the third would make 96, so the blank becomes a line feed and the line goes on
    // with "bb" at 24 dots.
    void descarregarTexto()
    {
        if (texto.isEmpty())
            return;
        // One width serves the whole run because a tag that changes the font flushes the text
        // first.
        const int largura = cmd.LarguraCaractere(fonte);
        const TDAZuPosPaginaCodigo p = paginaTexto();
        // Goes by code points, so a character outside the basic plane, two units in a QString,
        // takes one column and is encoded whole.
        for (char32_t cp : texto.toUcs4()) {
            if (cp == U'\n') {
                avanco(QByteArray("\n"), true);
                continue;
            }
            imprimivel();
            const int limite = area();
            if (limite > 0 && larguraLinha + largura > limite) {
                if (cp == U' ') {  // the blank at the edge is the line break
                    bytes(QByteArray("\n"));
                    fimDeLinha();
                    continue;
                }
                if (ultimoBranco >= 0)
                    quebraNoUltimoBranco();
                // Tested again because there may have been no blank, or the moved word may still
                // be too wide: the word is then cut at the edge. The check for a non-empty line
                // avoids a blank line when one character alone exceeds the limit.
                if (larguraLinha > 0 && larguraLinha + largura > limite) {
                    bytes(QByteArray("\n"));
                    fimDeLinha();
                }
            }
            if (cp == U' ') {
                // Taken before the blank is written, so it is the index of the blank itself.
                ultimoBranco = partes.last().size();
                larguraAteBranco = larguraLinha + largura;
            }
            bytes(CodificarPaginaCodigo(QString::fromUcs4(&cp, 1), p));
            larguraLinha += largura;
        }
        texto.clear();
    }
    // Follows the font in force at this point of the text, so a rule line drawn under "<e>" has
    // half the characters.
    int colunas() const
    {
        int c = fonte.condensado ? impressora.ColunasFonteCondensada() : impressora.ColunasFonteNormal();
        if (fonte.expandido)
            c /= 2;
        return c;
    }
    void estadoFonte() { bytes(cmd.Fonte(fonte)); }

    // Returns false when the content is not acceptable (the tag then prints as text).
    bool aplicar(const InfoTag &info, const QString &conteudo)
    {
        switch (info.tag) {
        case Tag::Negrito: fonte.negrito = true; estadoFonte(); break;
        case Tag::NegritoFim: fonte.negrito = false; estadoFonte(); break;
        case Tag::Expandido: fonte.expandido = true; estadoFonte(); break;
        case Tag::ExpandidoFim: fonte.expandido = false; estadoFonte(); break;
        case Tag::Alto: fonte.alto = true; estadoFonte(); break;
        case Tag::AltoFim: fonte.alto = false; estadoFonte(); break;
        case Tag::Condensado: fonte.condensado = true; estadoFonte(); break;
        case Tag::CondensadoFim: fonte.condensado = false; estadoFonte(); break;
        case Tag::Sublinhado: fonte.sublinhado = true; estadoFonte(); break;
        case Tag::SublinhadoFim: fonte.sublinhado = false; estadoFonte(); break;
        case Tag::Italico: fonte.italico = true; estadoFonte(); break;
        case Tag::ItalicoFim: fonte.italico = false; estadoFonte(); break;
        case Tag::Invertido: fonte.invertido = true; bytes(cmd.Inverso(true)); break;
        case Tag::InvertidoFim: fonte.invertido = false; bytes(cmd.Inverso(false)); break;
        case Tag::FonteNormal:
            fonte = TDAZuPosEstadoFonte{};
            bytes(cmd.Fonte(fonte) + cmd.Inverso(false));
            break;
        case Tag::AlinhaEsquerda: bytes(cmd.Alinhamento(TDAZuPosAlinhamento::Esquerda)); break;
        case Tag::AlinhaCentro: bytes(cmd.Alinhamento(TDAZuPosAlinhamento::Centro)); break;
        case Tag::AlinhaDireita: bytes(cmd.Alinhamento(TDAZuPosAlinhamento::Direita)); break;
        // The printer loses its code page and line spacing here, so both are sent again, and the
        // translation's own state goes back to its start. The stored region values are kept, but
        // the width limit they gave no longer applies.
        case Tag::Zera:
            fonte = TDAZuPosEstadoFonte{};
            qr = impressora.ConfigQRCode;
            modoPagina = regiaoDefinida = false;
            novaLinha();
            bytes(cmd.Zera());
            bytes(cmd.PaginaCodigo(paginaTexto()));
            if (impressora.m_espacoEntreLinhas > 0)
                bytes(cmd.EspacoEntreLinhas(impressora.m_espacoEntreLinhas));
            break;
        // Narrower than zera: code page, line spacing, QR settings and page mode stay as they are.
        case Tag::Reset:
            fonte = TDAZuPosEstadoFonte{};
            bytes(cmd.Fonte(fonte) + cmd.Inverso(false) + cmd.Alinhamento(TDAZuPosAlinhamento::Esquerda));
            break;
        case Tag::LineFeed: avanco(cmd.LineFeed(), true); break;
        case Tag::PularLinhas: avanco(cmd.PularLinhas(impressora.m_linhasEntreCupons), false); break;
        case Tag::CorteParcial:
        case Tag::CorteTotal: {
            const QByteArray corte = impressora.m_cortaPapel ? cmd.Corte(info.tag == Tag::CorteParcial) : QByteArray();
            // Releases the feeds held since the previous cut, so that they land on this piece of
            // paper.
            imprimivel();
            avanco(cmd.PularLinhas(impressora.m_linhasEntreCupons), false);
            if (!corte.isEmpty()) {
                // The flag is set only after the feed and the cut; set earlier, the feed would be
                // queued instead of moving the paper before the cut. Without a cut command, only
                // the feed remains.
                bytes(corte);
                aposCorte = true;
            }
            break;
        }
        case Tag::AbreGaveta: bytes(cmd.Gaveta(1, impressora.ConfigGaveta)); break;
        case Tag::LinhaSimples:
        case Tag::LinhaDupla:
            // Can be assigned rather than appended because the scanner has emptied texto before
            // this call. The rule then takes the normal text path, with its wrapping and line
            // count.
            texto = QString(colunas(), info.tag == Tag::LinhaSimples ? QLatin1Char('-') : QLatin1Char('='));
            descarregarTexto();
            break;
        case Tag::Logo:
            if (!impressora.ConfigLogo.IgnorarLogo) {
                imprimivel();
                bytes(cmd.Logo(impressora.ConfigLogo));
                novaLinha();
            }
            break;
        case Tag::ModoPagina:
            modoPagina = true;
            novaLinha();
            bytes(cmd.ModoPaginaInicio());
            break;
        case Tag::ModoPaginaFim:
            // Held feeds go out before page mode ends, while the printer is still in the mode they
            // were read in.
            imprimivel();
            modoPagina = false;
            novaLinha();
            bytes(cmd.ModoPaginaFim());
            break;
        case Tag::ModoPaginaConfigurar:
            regiaoDefinida = true;
            // Clipped to the paper, so that text wraps at the visible edge even when the tag asked
            // for a wider region.
            larguraRegiao = impressora.LarguraRegiao(regiao.Esquerda, regiao.Largura);
            novaLinha();
            bytes(cmd.ModoPaginaRegiao(regiao));
            break;
        case Tag::Bmp: {
            QImage img(conteudo.trimmed());
            // An image that cannot be loaded makes the whole tag, file name included, print as
            // text.
            if (img.isNull())
                return false;
            imprimivel();
            bytes(cmd.Imagem(img));
            novaLinha();
            break;
        }
        case Tag::QRCode: {
            const QByteArray dados = conteudo.toUtf8();
            // Works on a copy, so a module shrunk to fit this code does not stay small for the
            // following ones.
            TDAZuConfigQRCode cfg = qr;
            cfg.LarguraModulo = moduloQRCode(cmd, dados, qr, area());
            imprimivel();
            bytes(cmd.QRCode(dados, cfg));
            novaLinha();
            break;
        }
        case Tag::QRCodeTipo: return lerInteiro(conteudo, 1, 2, qr.Tipo);
        case Tag::QRCodeErro: return lerInteiro(conteudo, 0, 3, qr.ErrorLevel);
        case Tag::QRCodeLargura: return lerInteiro(conteudo, 1, 16, qr.LarguraModulo);
        case Tag::MpDirecao: return lerInteiro(conteudo, 0, 3, regiao.Direcao);
        case Tag::MpEsquerda: return lerInteiro(conteudo, 0, 0xFFFF, regiao.Esquerda);
        case Tag::MpTopo: return lerInteiro(conteudo, 0, 0xFFFF, regiao.Topo);
        case Tag::MpAltura: return lerInteiro(conteudo, 0, 0xFFFF, regiao.Altura);
        case Tag::MpLargura: return lerInteiro(conteudo, 0, 0xFFFF, regiao.Largura);
        case Tag::MpEspaco: return lerInteiro(conteudo, 0, 255, regiao.EspacoEntreLinhas);
        case Tag::Barras: {
            const QByteArray dados = conteudo.toLatin1();
            TDAZuConfigBarras cfg = impressora.ConfigBarras;
            cfg.LarguraLinha = moduloCodigoBarras(cmd, info.barras, dados, cfg.Modulo(), area());
            if (cfg.LarguraLinha == 0) {
                // Tells the two reasons for 0 apart: a positive width at module 2 means the code
                // is only too wide, while 0 means it cannot be made, and then nothing is printed.
                if (cmd.LarguraCodigoBarras(info.barras, dados, 2) > 0) {  // wider than the area: its text instead
                    texto = conteudo;
                    descarregarTexto();
                }
                break;
            }
            imprimivel();
            bytes(cmd.CodigoBarras(info.barras, dados, cfg));
            novaLinha();
            break;
        }
        }
        return true;
    }

    // Scans once from left to right. The content of a content tag is taken whole and not scanned,
    // so tags inside it have no effect.
    void traduzir(const QString &entrada)
    {
        const auto &tags = tabelaTags();
        qsizetype i = 0;
        const qsizetype n = entrada.size();
        while (i < n) {
            const QChar ch = entrada.at(i);
            // The mark makes the next "<" plain text, as written by TextoLiteralPOS(). A mark
            // before anything else is dropped.
            if (ch == kLiteralPOS) {
                if (i + 1 < n && entrada.at(i + 1) == QLatin1Char('<')) {
                    texto.append(QLatin1Char('<'));
                    ++i;
                }
                ++i;
                continue;
            }
            if (ch != QLatin1Char('<')) {
                texto.append(ch);
                ++i;
                continue;
            }
            const qsizetype fim = entrada.indexOf(QLatin1Char('>'), i + 1);
            if (fim < 0) {
                texto.append(ch);
                ++i;
                continue;
            }
            const QString nome = entrada.mid(i, fim - i + 1);
            const auto it = tags.constFind(nome);
            // Only the "<" becomes text and the scan resumes right after it. In "a < b <n>" the
            // first candidate is "< b <n>", which is unknown; the later "<n>" is still found.
            if (it == tags.constEnd()) {
                texto.append(ch);
                ++i;
                continue;
            }
            QString conteudo;
            qsizetype proximo = fim + 1;
            if (it->conteudo) {
                // Built from the opening tag: "<ean13>" gives "</ean13>". If it is absent, the
                // opening tag prints as text.
                const QString fecho = QLatin1String("</") + nome.mid(1);
                const qsizetype f = entrada.indexOf(fecho, fim + 1);
                if (f < 0) {
                    texto.append(ch);
                    ++i;
                    continue;
                }
                conteudo = entrada.mid(fim + 1, f - fim - 1);
                proximo = f + fecho.size();
            }
            // An unsupported tag vanishes together with its content. For simple pairs only the
            // tags themselves go and the text between them is printed.
            if (naoSuportadas.contains(nome)) {
                i = proximo;
                continue;
            }
            descarregarTexto();
            // The rejected tag is put back exactly as written, from its "<" to the end of its
            // closing tag.
            if (!aplicar(*it, conteudo)) {
                texto.append(entrada.mid(i, proximo - i));
            }
            i = proximo;
        }
        descarregarTexto();
        // When the last line ends exactly on the buffer limit, an empty part has been opened after
        // it. The first part is kept even if empty.
        if (partes.size() > 1 && partes.last().isEmpty())
            partes.removeLast();
    }
};

// Makes arbitrary data printable without its "<" being read as a tag. Marks already in the text
// are removed first, so the only ones in the result are those placed here.
QString TextoLiteralPOS(const QString &texto)
{
    QString r;
    r.reserve(texto.size() + 8);
    for (const QChar c : texto) {
        if (c == kLiteralPOS)
            continue;
        if (c == QLatin1Char('<'))
            r.append(kLiteralPOS);
        r.append(c);
    }
    return r;
}

// Starts with a command object because the other methods use m_comandos without testing it.
TDAZuPosPrinter::TDAZuPosPrinter() : m_comandos(CriarComandosModelo(ppTexto)) {}

TDAZuPosPrinter::~TDAZuPosPrinter()
{
    // Closing the port or the log callback may throw, and an exception leaving a destructor would
    // end the program.
    try {
        Desativar();
    } catch (...) {
    }
}

void TDAZuPosPrinter::setModelo(TDAZuPosPrinterModelo modelo)
{
    m_modelo = ModeloDeOrdinal(modelo);
    m_comandos = CriarComandosModelo(m_modelo);
}

void TDAZuPosPrinter::setPorta(const QString &porta)
{
    // Setting the same port again is allowed even while active.
    if (porta == m_porta)
        return;
    if (m_ativo)
        throw EPosPrinterException(QStringLiteral("Não é possível mudar a porta com a impressora ativa"));
    m_porta = porta;
}

// Uses the font left by the last translation, so the answer can change after printing: 48 columns
// become 24 while expanded is on.
int TDAZuPosPrinter::Colunas() const
{
    int c = m_fonte.condensado ? ColunasFonteCondensada() : m_colunas;
    if (m_fonte.expandido)
        c /= 2;
    return c;
}

QStringList TDAZuPosPrinter::TagsNaoSuportadas() const
{
    return m_comandos->TagsNaoSuportadas();
}

// Help lines for the user, each a tag and its description. The list is not derived from
// tabelaTags(), so a new tag must be added in both. The opening forms "<ae>", "<ce>" and "<ad>"
// work but are not listed.
QStringList TDAZuPosPrinter::TagsValidas()
{
    return {
        QStringLiteral("</zera> - Reinicia a impressora (fonte, alinhamento, página de código, espaçamento)"),
        QStringLiteral("</reset> - Volta a fonte e o alinhamento ao padrão"),
        QStringLiteral("</fn> - Fonte normal"),
        QStringLiteral("<n></n> - Negrito"),
        QStringLiteral("<e></e> - Expandido"),
        QStringLiteral("<a></a> - Altura dupla"),
        QStringLiteral("<c></c> - Condensado"),
        QStringLiteral("<s></s> - Sublinhado"),
        QStringLiteral("<in></in> - Invertido"),
        QStringLiteral("<i></i> - Itálico"),
        QStringLiteral("</ae> - Alinhado à esquerda"),
        QStringLiteral("</ce> - Centralizado"),
        QStringLiteral("</ad> - Alinhado à direita"),
        QStringLiteral("</linha_simples> - Linha simples"),
        QStringLiteral("</linha_dupla> - Linha dupla"),
        QStringLiteral("</lf> - Avança uma linha"),
        QStringLiteral("</pular_linhas> - Avança as linhas entre cupons"),
        QStringLiteral("</corte> - Corte parcial"),
        QStringLiteral("</corte_parcial> - Corte parcial"),
        QStringLiteral("</corte_total> - Corte total"),
        QStringLiteral("</abre_gaveta> - Abre a gaveta"),
        QStringLiteral("</logo> - Logotipo gravado na impressora"),
        QStringLiteral("<bmp></bmp> - Imagem de um arquivo"),
        QStringLiteral("<ean8></ean8> - Código de barras EAN-8"),
        QStringLiteral("<ean13></ean13> - Código de barras EAN-13"),
        QStringLiteral("<std></std> - Código de barras 2 de 5 padrão"),
        QStringLiteral("<inter></inter> - Código de barras 2 de 5 intercalado"),
        QStringLiteral("<code11></code11> - Código de barras Code 11"),
        QStringLiteral("<code39></code39> - Código de barras Code 39"),
        QStringLiteral("<code93></code93> - Código de barras Code 93"),
        QStringLiteral("<code128></code128> - Código de barras Code 128"),
        QStringLiteral("<code128c></code128c> - Código de barras Code 128 C"),
        QStringLiteral("<upca></upca> - Código de barras UPC-A"),
        QStringLiteral("<codabar></codabar> - Código de barras Codabar"),
        QStringLiteral("<msi></msi> - Código de barras MSI"),
        QStringLiteral("<qrcode_tipo></qrcode_tipo> - Tipo do QR Code (1 ou 2)"),
        QStringLiteral("<qrcode_error></qrcode_error> - Nível de correção do QR Code (0 a 3)"),
        QStringLiteral("<qrcode_largura></qrcode_largura> - Largura do módulo do QR Code (1 a 16)"),
        QStringLiteral("<qrcode></qrcode> - QR Code"),
        QStringLiteral("<mp></mp> - Modo página"),
        QStringLiteral("<mp_direcao></mp_direcao> - Direção do modo página (0 a 3)"),
        QStringLiteral("<mp_esquerda></mp_esquerda> - Esquerda da região do modo página"),
        QStringLiteral("<mp_topo></mp_topo> - Topo da região do modo página"),
        QStringLiteral("<mp_altura></mp_altura> - Altura da região do modo página"),
        QStringLiteral("<mp_largura></mp_largura> - Largura da região do modo página"),
        QStringLiteral("<mp_espaco></mp_espaco> - Espaço entre linhas no modo página"),
        QStringLiteral("</mp_configurar> - Aplica a região do modo página"),
    };
}

void TDAZuPosPrinter::Ativar()
{
    if (m_ativo)
        return;
    auto dispositivo = CriarDispositivo(m_porta, m_paramsSerial, m_timeOut);
    // With m_controlePorta the port stays closed here and comPorta() opens it for each job.
    if (!m_controlePorta)
        dispositivo->Abrir();
    // Stored only once the port is open, so a failure in Abrir() leaves the printer inactive.
    m_dispositivo = std::move(dispositivo);
    m_ativo = true;
    gravarLog(QStringLiteral("Ativar: porta %1").arg(m_porta));
}

void TDAZuPosPrinter::Desativar()
{
    if (!m_ativo)
        return;
    // The state is cleared and the device taken out before closing, so if Fechar() throws the
    // printer is already inactive and the device is still destroyed.
    m_ativo = false;
    auto dispositivo = std::move(m_dispositivo);
    if (dispositivo)
        dispositivo->Fechar();
    gravarLog(QStringLiteral("Desativar"));
}

QList<QByteArray> TDAZuPosPrinter::traduzir(const QString &entrada, bool decodificarTags, bool codificarPagina)
{
    QString texto = entrada;
    // The pairs go first; otherwise "\r\n" would turn into two line feeds.
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    // Literal text keeps its tags as visible characters. With only m_traduzirTags off, tags are
    // still parsed, but the plain-text command object answers them.
    const bool literal = m_ignorarTags || !decodificarTags;
    // Declared outside the choice below because cmd and the translation hold references to it.
    TDAZuPosTexto semComandos;
    const TDAZuPosPrinterClass &cmd = (literal || !m_traduzirTags) ? static_cast<const TDAZuPosPrinterClass &>(semComandos)
                                                                    : *m_comandos;
    Traducao t{*this, cmd, m_pagina, codificarPagina, cmd.TagsNaoSuportadas(), {QByteArray()}, 0, m_fonte,
               ConfigQRCode, {}, {}};
    // Makes the printer's line spacing the region's default until an "<mp_espaco>" replaces it.
    t.regiao.EspacoEntreLinhas = m_espacoEntreLinhas;
    t.bytes(cmd.PaginaCodigo(t.paginaTexto()));
    if (literal) {
        t.texto = texto;
        t.texto.remove(kLiteralPOS);
        t.descarregarTexto();
        if (t.partes.size() > 1 && t.partes.last().isEmpty())
            t.partes.removeLast();
    } else {
        t.traduzir(texto);
    }
    return t.partes;
}

// Gives the bytes without sending them, but it does run a translation, so font tags in the text
// change the printer's font state.
QByteArray TDAZuPosPrinter::TraduzirTagsTexto(const QString &texto, bool decodificarTags, bool codificarPagina)
{
    QByteArray r;
    for (const QByteArray &p : traduzir(texto, decodificarTags, codificarPagina))
        r += p;
    return r;
}

// An active printer uses its own device, an inactive one a temporary device, allowed only with
// m_controlePorta. The port is closed afterwards only if it was opened here, so one opened by
// Ativar() stays open between jobs.
void TDAZuPosPrinter::comPorta(const std::function<void(TDAZuPosDevice &)> &acao)
{
    std::unique_ptr<TDAZuPosDevice> temporario;
    TDAZuPosDevice *dispositivo = m_dispositivo.get();
    if (!m_ativo) {
        if (!m_controlePorta)
            throw EPosPrinterException(QStringLiteral("Não está Ativo"));
        temporario = CriarDispositivo(m_porta, m_paramsSerial, m_timeOut);
        dispositivo = temporario.get();
    }
    const bool abrirAqui = !dispositivo->Aberto();
    if (abrirAqui)
        dispositivo->Abrir();
    try {
        acao(*dispositivo);
        // Inside the try, so that a failure while closing is logged like one while sending.
        if (abrirAqui)
            dispositivo->Fechar();
    } catch (const EPosPrinterException &e) {
        gravarLog(QStringLiteral("Erro: %1").arg(e.message()));
        if (abrirAqui)
            dispositivo->Fechar();
        throw;
    }
}

// Each copy ends with its own Concluir(), so a spooled port makes one job per copy. All copies go
// through one opening of the port.
void TDAZuPosPrinter::enviar(const QList<QByteArray> &partes, int copias)
{
    comPorta([&](TDAZuPosDevice &dispositivo) {
        qsizetype total = 0;
        for (int c = 0; c < copias; ++c) {
            for (const QByteArray &p : partes) {
                if (!p.isEmpty())
                    dispositivo.Enviar(p);
                total += p.size();
            }
            dispositivo.Concluir();
        }
        gravarLog(QStringLiteral("Enviados %1 bytes").arg(total));
    });
}

TDAZuPosStatusSet TDAZuPosPrinter::LerStatusImpressora()
{
    TDAZuPosStatusSet st;
    comPorta([&](TDAZuPosDevice &dispositivo) {
        // A port that cannot be read reports the write-only status instead of waiting for an
        // answer.
        st = dispositivo.PodeLer() ? m_comandos->LerStatus(dispositivo, m_timeOut) : TDAZuPosStatusSet{stApenasEscrita};
    });
    return st;
}

QString TDAZuPosPrinter::LerInfoImpressora()
{
    QString info;
    comPorta([&](TDAZuPosDevice &dispositivo) {
        if (dispositivo.PodeLer())
            info = m_comandos->LerInformacoes(dispositivo, m_timeOut);
    });
    return info;
}

void TDAZuPosPrinter::Imprimir(const QString &texto, bool pularLinha, bool decodificarTags, bool codificarPagina,
                               int copias)
{
    // Checked before translating, so that a refused call leaves Buffer and the font state
    // untouched.
    if (!m_ativo && !m_controlePorta)
        throw EPosPrinterException(QStringLiteral("Não está Ativo"));
    // The buffered lines come before texto: with "A" and "B" in Buffer, "C" as text and pularLinha
    // set, the document is "A\nB\nC\n".
    QStringList linhas = Buffer;
    if (!texto.isEmpty())
        linhas.append(texto);
    QString documento = linhas.join(QLatin1Char('\n'));
    if (pularLinha)
        documento += QLatin1Char('\n');
    const QList<QByteArray> partes = traduzir(documento, decodificarTags, codificarPagina);
    // Emptied before sending, so the lines are not repeated by the next call if the port fails.
    Buffer.clear();
    enviar(partes, qMax(1, copias));
}

// Sends the bytes as they are: no code page command, no wrapping and no change to the tracked font
// state.
void TDAZuPosPrinter::ImprimirCmd(const QByteArray &comando)
{
    enviar({comando}, 1);
}

void TDAZuPosPrinter::AbrirGaveta(int gaveta)
{
    // Without this test an inactive printer whose model has no drawer pulse would return quietly
    // instead of raising the error.
    if (!m_ativo && !m_controlePorta)
        throw EPosPrinterException(QStringLiteral("Não está Ativo"));
    const QByteArray pulso = m_comandos->Gaveta(gaveta, ConfigGaveta);
    if (pulso.isEmpty())
        return;
    enviar({pulso}, 1);
}

// Takes 12 dots per column and rounds up to the next listed width: 32 columns give 384, 40 need
// 480 and give 512, 64 exceed the list and give 768. A result of 0 means no limit.
int TDAZuPosPrinter::LarguraImpressao() const
{
    const int colunas = ColunasFonteNormal();
    if (colunas <= 0)
        return 0;
    for (int cabeca : {384, 512, 576}) {
        if (colunas * 12 <= cabeca)
            return cabeca;
    }
    return colunas * 12;
}

// On 576 dots, a region starting at 100 with width 600 is cut to 476; one starting past the edge
// gives 0. With no known paper width the requested value is returned unchanged.
int TDAZuPosPrinter::LarguraRegiao(int esquerda, int largura) const
{
    const int area = LarguraImpressao();
    return area > 0 ? qBound(0, qMin(largura, area - esquerda), area) : largura;
}

int TDAZuPosPrinter::ColunasNaLargura(int largura, const TDAZuPosEstadoFonte &fonte) const
{
    const int caractere = m_comandos->LarguraCaractere(fonte);
    // Whole characters only: 200 dots at 12 per character hold 16.
    return caractere > 0 ? largura / caractere : 0;
}

int TDAZuPosPrinter::LarguraCodigoBarras(TDAZuPosTipoBarras tipo, const QString &dados, int modulo) const
{
    return m_comandos->LarguraCodigoBarras(tipo, dados.toLatin1(), modulo);
}

int TDAZuPosPrinter::ModuloCodigoBarras(TDAZuPosTipoBarras tipo, const QString &dados, int largura) const
{
    // The same search as the bar code tags use, so a layout computed with it matches what is
    // printed for an equal width.
    return moduloCodigoBarras(*m_comandos, tipo, dados.toLatin1(), ConfigBarras.Modulo(), largura);
}

// Spacing 0 counts as 60 dots, and each line adds 2 more: 10 lines take 620 dots, or 320 with a
// spacing of 30.
int TDAZuPosPrinter::CalcularAlturaTexto(int linhas) const
{
    const int espaco = m_espacoEntreLinhas == 0 ? 60 : m_espacoEntreLinhas;
    return linhas * (espaco + 2);
}

// Takes the first version whose capacity exceeds the length: 25 characters pass over 20, stop at
// 38, and version 2 gives 216 + 64 = 280 dots. From 600 characters on it throws.
int TDAZuPosPrinter::CalcularAlturaQRCodeAlfaNumM(const QString &dados) const
{
    const int tamanho = static_cast<int>(dados.size());
    int versao = 1;
    for (int cap : capacidadeAlfaNumM) {
        if (tamanho < cap)
            return 216 + 32 * versao;  // 8 dots per module (17 + 4 * version modules) plus 80 dots of margin
        ++versao;
    }
    throw EPosPrinterException(QStringLiteral("QRCode muito grande"));
}

// Returns tag text and sends nothing; the caller puts it in the document to print.
// "</mp_configurar>" must come last because it applies the values stored by the tags before it.
QString TDAZuPosPrinter::ConfigurarRegiaoModoPagina(int esquerda, int topo, int altura, int largura, int direcao) const
{
    return QStringLiteral("<mp_direcao>%1</mp_direcao><mp_esquerda>%2</mp_esquerda><mp_topo>%3</mp_topo>"
                          "<mp_altura>%4</mp_altura><mp_largura>%5</mp_largura><mp_espaco>%6</mp_espaco>"
                          "</mp_configurar>")
        .arg(direcao).arg(esquerda).arg(topo).arg(altura).arg(largura).arg(m_espacoEntreLinhas);
}

// Applies the same load test as the "<bmp>" tag and also requires the current model to support
// that tag, so the answer may change with setModelo().
bool TDAZuPosPrinter::ValidaLogoBmp(const QString &arquivo) const
{
    if (arquivo.trimmed().isEmpty() || !QFile::exists(arquivo.trimmed()))
        return false;
    if (TagsNaoSuportadas().contains(QStringLiteral("<bmp>")))
        return false;
    const QImage img(arquivo.trimmed());
    return !img.isNull();
}

// The callback and the log file are independent: either, both or neither may be set. The file is
// opened and closed for each line, and one that cannot be opened is passed over so that logging
// does not stop a print.
void TDAZuPosPrinter::gravarLog(const QString &linha)
{
    if (OnGravarLog)
        OnGravarLog(linha);
    if (m_arqLog.isEmpty())
        return;
    QFile f(m_arqLog);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        f.write(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz")).toUtf8() + " - "
                + linha.toUtf8() + '\n');
    }
}

} // namespace platform
