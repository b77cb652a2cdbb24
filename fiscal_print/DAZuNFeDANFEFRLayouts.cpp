/*
 * Builds the printable DANFE documents (invoice, event and number voiding) as report trees of
 * bands, boxes and barcodes, and draws QR codes as images. A layout is looked up by name in a
 * registry of factories; the factory lays out the geometry once and returns a report whose
 * closures read the datasets when it is printed. The small helpers turn dataset fields into text
 * and place captioned boxes, so the three layouts consist mostly of coordinates and field names.
 * The datasets must therefore outlive the report. In the invoice layout the page header hook
 * advances the sheet counter that the column header and page footer hooks read afterwards.
 */
#include "fiscal_print/DAZuNFeDANFEFRLayouts.h"

#include "core/Currency.h"

#include "fiscal_print/DAZuNFeDANFEFRDM.h"
#include "platform/reports/Format.h"

#include <QMap>
#include <QPainter>
#include <qrencode.h>

namespace fiscal_print {

using namespace reports;

namespace {

// Content width of an A4 sheet inside the default DANFE margins (6 mm and 5,1 mm), in design units.
constexpr double W = 748;
constexpr double CAP = 9;   // caption line of a box
constexpr double BOX = 24;  // height of a caption-and-value box

using Valor = std::function<QString()>;

// Reduces the line endings to a single \n and trims the ends. The order matters: two-character
// pairs go first, because replacing a lone \r first would turn each \r\n into two breaks. For
// example "A\r\nB\r" becomes "A\nB\n" and, after trimming, "A\nB".
QString limpar(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s.trimmed();
}

// Reads one field as display text, choosing the format by the type stored in the variant. The row
// defaults to 0, which suits the datasets used here as single records, and a row outside the table
// gives an empty string, so an empty dataset prints blanks.
QString texto(const MemTable &t, const char *campo, int linha = 0)
{
    if (linha < 0 || linha >= t.rowCount())
        return QString();
    const QVariant v = t.value(linha, QString::fromLatin1(campo));
    // Currency is tested before the general toString() so that amounts get the
    // thousands-and-two-decimals mask. Values of other numeric types fall through to the last line
    // unformatted; use numero when they need a mask.
    if (v.userType() == qMetaTypeId<core::Currency>())
        return formatValue(v, QStringLiteral(",0.00"));
    if (v.userType() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    // An invalid date-time gives an empty string here, so the box stays blank.
    if (v.userType() == QMetaType::QDateTime)
        return v.toDateTime().isValid() ? formatDateTime(v.toDateTime(), QStringLiteral("dd/mm/yyyy hh:nn:ss")) : QString();
    return v.toString();
}

// Counterpart of texto for fields whose mask is chosen by the caller, such as "0" for document
// numbers or ",0.000" for weights. An absent value stays blank and is not formatted as zero, and a
// row outside the table is blank as well.
QString numero(const MemTable &t, const char *campo, const QString &mascara, int linha = 0)
{
    if (linha < 0 || linha >= t.rowCount())
        return QString();
    const QVariant v = t.value(linha, QString::fromLatin1(campo));
    return v.isValid() ? formatValue(v, mascara) : QString();
}

FontSpec fonte(double tamanho, bool negrito = false)
{
    FontSpec f;
    f.size = tamanho;
    f.bold = negrito;
    return f;
}

// Adds a text control whose content is produced at print time. With quebra it creates a Memo for
// text of several lines, otherwise a plain Label. The returned reference belongs to the panel, and
// callers use it to adjust the control after the common settings have been applied.
Label &rotulo(Panel &p, const QString &nome, QRectF r, double tamanho, bool negrito, Valor valor,
              Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop, bool quebra = false)
{
    Label &l = quebra ? static_cast<Label &>(p.add<Memo>(nome, r)) : p.add<Label>(nome, r);
    l.font = fonte(tamanho, negrito);
    l.textAlign = alinhamento;
    // Wrapped text keeps the rectangle it was given unless the caller sets autoSize back to true
    // on the returned control, as the invoice, item, observation and event texts do.
    if (quebra)
        l.autoSize = false;
    // The function is copied into the hook, so it may outlive the call that built it. With an
    // empty Valor no hook is installed and the text stays as it is, which leaves the control free
    // for another hook to fill, as happens with the sheet number.
    if (valor)
        l.beforePrint = [valor](Control &c) { static_cast<Label &>(c).text = valor(); };
    return l;
}

// Text known while the layout is built: it is set once, with no print hook and no control name.
// The defaults are those of a box caption.
Label &fixo(Panel &p, QRectF r, const QString &t, double tamanho = 5.5, bool negrito = false,
            Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop)
{
    Label &l = p.add<Label>(QString(), r);
    l.font = fonte(tamanho, negrito);
    l.text = t;
    l.textAlign = alinhamento;
    return l;
}

// A bordered box with a small caption and a value.
Label &caixa(Panel &p, const QString &nome, double x, double y, double w, const QString &legenda, Valor valor,
             Qt::Alignment alinhamento = Qt::AlignLeft, double h = BOX, double tamanho = 7.5, bool negrito = false)
{
    // The frame is a separate, empty label, so that caption and value can each have their own font
    // and inset. With the default height of 24, the caption takes y + 1 to y + 10 and the value
    // gets 24 - 9 - 2 = 13 units starting at y + 10. The reference returned is the value's, not
    // the frame's, so changes made through it leave the border alone.
    Label &moldura = p.add<Label>(QString(), QRectF(x, y, w, h));
    moldura.border = true;
    fixo(p, QRectF(x + 2, y + 1, w - 4, CAP), legenda);
    // Only a box taller than 25 units gets a wrapping value; the standard height has room for a
    // single line.
    const bool varias = h > BOX + 1;
    return rotulo(p, nome, QRectF(x + 2, y + CAP + 1, w - 4, h - CAP - 2), tamanho, negrito, std::move(valor),
                  alinhamento | Qt::AlignTop, varias);
}

// Section heading across the full width, 10 units high. Callers put it at y = 1 and start their
// boxes at y = 11, which is why band heights are written as 12 plus a multiple of BOX.
Label &secao(Panel &p, double y, const QString &t)
{
    return fixo(p, QRectF(0, y, W, 10), t, 6.5, true);
}

// ---------------------------------------------------------------- portrait DANFE

std::unique_ptr<Report> danfeRetrato(TDAZuNFeFRClass &d)
{
    // Builds the portrait invoice. Bands are added in the order in which they print: recipient,
    // pick-up and delivery places, billing, taxes, carrier, volumes, items, ISSQN and additional
    // data. Moving an addBand, addSubDetail or addData call moves that block on paper.
    auto rep = std::make_unique<Report>();
    Report &r = *rep;
    r.page = PageSetup::a4();
    r.page.marginsMM = QMarginsF(6, 8, 5.1, 8);
    r.title = QStringLiteral("DANFE");
    // The closures below keep this pointer by value and read through it while printing, so the
    // data object must stay alive as long as the report can be printed.
    TDAZuNFeFRClass *dd = &d;
    // Each of these makes a value function for one dataset, given a field name. Only the character
    // pointer is captured, so the name has to be a string literal or something else that lives
    // until printing; a temporary buffer would dangle.
    auto ide = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsIdentificacao, c); }); };
    auto emi = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsEmitente, c); }); };
    auto dst = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsDestinatario, c); }); };
    auto par = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsParametros, c); }); };
    auto imp = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsCalculoImposto, c); }); };
    auto tra = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsTransportador, c); }); };
    auto vei = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsVeiculo, c); }); };
    // Evaluated at print time, so the parameter may change after the layout is built. Anything
    // other than "1", including an empty value or an empty parameter table, puts the stub at the
    // top.
    auto noTopo = [dd]() -> bool {
        const QString pos = texto(dd->cdsParametros, "poscanhoto");
        return pos != QLatin1String("1"); // prRodape (1) at the foot; prCabecalho and prEsquerda at the top
    };

    // ---- receipt stub
    auto canhoto = [&](Panel &host, const QString &nome, double y) -> Panel & {
        Panel &c = host.add<Panel>(nome, QRectF(0, y, W, 62));
        c.collapseWhenHidden = true;
        Label &recebemos = rotulo(c, QString(), QRectF(2, 1, 600, 18), 6, false, [dd]() -> QString {
            return QStringLiteral("RECEBEMOS DE ") + texto(dd->cdsEmitente, "XNome") +
                   QStringLiteral(" OS PRODUTOS E/OU SERVIÇOS CONSTANTES DA NOTA FISCAL ELETRÔNICA INDICADA ABAIXO. ") +
                   texto(dd->cdsParametros, "ResumoCanhoto");
        }, Qt::AlignLeft, true);
        (void)recebemos;
        c.add<Label>(QString(), QRectF(0, 0, 620, 20)).border = true;
        // These two boxes get an empty value function, so they print with a caption and blank
        // space to be filled in by hand.
        caixa(c, QString(), 0, 20, 150, QStringLiteral("DATA DE RECEBIMENTO"), {});
        caixa(c, QString(), 150, 20, 470, QStringLiteral("IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR"), {});
        Label &nf = c.add<Label>(QString(), QRectF(620, 0, 128, 44));
        nf.border = true;
        fixo(c, QRectF(620, 2, 128, 12), QStringLiteral("NF-e"), 9, true, Qt::AlignHCenter);
        rotulo(c, QString(), QRectF(620, 16, 128, 12), 8, true,
               [dd]() -> QString { return QStringLiteral("Nº ") + texto(dd->cdsIdentificacao, "NNF"); }, Qt::AlignHCenter);
        rotulo(c, QString(), QRectF(620, 29, 128, 12), 8, true,
               [dd]() -> QString { return QStringLiteral("SÉRIE ") + texto(dd->cdsIdentificacao, "Serie"); }, Qt::AlignHCenter);
        // The dotted line sits 8 units under the boxes, which end at 44, and leaves 10 units
        // between the cut and whatever follows the stub.
        Rule &corte = c.add<Rule>(QString(), QRectF(0, 52, W, 1));
        corte.dotted = true;
        return c;
    };

    // ---- page header: repeated on every sheet
    Band &ph = r.pageHeader();
    ph.name = QStringLiteral("CabecalhoPagina");
    Panel &canhotoTopo = canhoto(ph, QStringLiteral("CanhotoCabecalho"), 0);
    // The rest of the header starts below the stub's 62 units. Its vertical positions derive from
    // y0, so a change in the stub's height has to be made here too.
    const double y0 = 62;
    // issuer
    ph.add<Label>(QString(), QRectF(0, y0, 300, 120)).border = true;
    // The logo block: the hook hides it for a simplified DANFE without a logo.
    Panel &blocoLogo = ph.add<Panel>(QStringLiteral("PageHeader1"), QRectF(4, y0 + 4, 70, 70));
    Image &logo = blocoLogo.add<Image>(QStringLiteral("ImgLogo"), QRectF(0, 0, 70, 70));
    logo.scale = true;
    // The logo is decoded from the bytes in the parameters each time it prints. Empty or
    // undecodable data gives a null QImage, and the control is then hidden.
    logo.beforePrint = [dd](Control &c) {
        auto &img = static_cast<Image &>(c);
        img.image = QImage::fromData(dd->cdsParametros.value(0, "LogoCarregado").toByteArray());
        img.visible = !img.image.isNull();
    };
    fixo(ph, QRectF(80, y0 + 2, 216, 9), QStringLiteral("IDENTIFICAÇÃO DO EMITENTE"), 5.5);
    rotulo(ph, QStringLiteral("EmitenteNome"), QRectF(80, y0 + 12, 216, 34), 9, true, emi("XNome"), Qt::AlignLeft, true);
    rotulo(ph, QStringLiteral("EmitenteEndereco"), QRectF(80, y0 + 48, 216, 70), 6.5, false,
           [dd]() -> QString { return limpar(texto(dd->cdsEmitente, "DADOS_ENDERECO")); }, Qt::AlignLeft, true);
    // DANFE box
    ph.add<Label>(QString(), QRectF(300, y0, 130, 120)).border = true;
    fixo(ph, QRectF(300, y0 + 2, 130, 18), QStringLiteral("DANFE"), 13, true, Qt::AlignHCenter);
    fixo(ph, QRectF(304, y0 + 20, 122, 18),
         QStringLiteral("DOCUMENTO AUXILIAR DA\nNOTA FISCAL ELETRÔNICA"), 5.5, false, Qt::AlignHCenter).wordWrap = true;
    fixo(ph, QRectF(306, y0 + 42, 80, 20), QStringLiteral("0 - ENTRADA\n1 - SAÍDA"), 6.5).wordWrap = true;
    Label &tp = rotulo(ph, QStringLiteral("TipoNF"), QRectF(396, y0 + 44, 18, 16), 10, true, ide("TpNF"),
                       Qt::AlignHCenter | Qt::AlignVCenter);
    tp.border = true;
    rotulo(ph, QStringLiteral("NumeroNF"), QRectF(300, y0 + 66, 130, 14), 9, true,
           [dd]() -> QString { return QStringLiteral("Nº ") + texto(dd->cdsIdentificacao, "NNF"); }, Qt::AlignHCenter);
    rotulo(ph, QStringLiteral("SerieNF"), QRectF(300, y0 + 81, 130, 14), 9, true,
           [dd]() -> QString { return QStringLiteral("SÉRIE ") + texto(dd->cdsIdentificacao, "Serie"); }, Qt::AlignHCenter);
    // No value function is passed because the page header hook writes this text itself; a function
    // here would overwrite that text when the label prints.
    Label &folha = rotulo(ph, QStringLiteral("Folha"), QRectF(300, y0 + 98, 130, 14), 8, true, {}, Qt::AlignHCenter);
    // key box
    ph.add<Label>(QString(), QRectF(430, y0, 318, 120)).border = true;
    Barcode128 &barras = ph.add<Barcode128>(QStringLiteral("CodigoBarras"), QRectF(440, y0 + 4, 298, 40));
    // The bars take their content from Id, while the readable key beside them comes from Chave.
    // They are separate fields of the same record, so both must be filled consistently.
    barras.beforePrint = [dd](Control &c) { static_cast<Barcode128 &>(c).text = texto(dd->cdsIdentificacao, "Id"); };
    caixa(ph, QStringLiteral("ChaveAcesso"), 430, y0 + 48, 318, QStringLiteral("CHAVE DE ACESSO"), ide("Chave"),
          Qt::AlignHCenter, BOX, 8, true);
    // This panel holds a second barcode in the same area as the ConsultaAutenticidade text added
    // below. The page header hook shows it only when Contingencia_ID has a value.
    Panel &contCab = ph.add<Panel>(QStringLiteral("ChildContingenciaCabecalho"), QRectF(430, y0 + 72, 318, 48));
    Barcode128 &barrasCont = contCab.add<Barcode128>(QStringLiteral("CodigoBarrasContingencia"), QRectF(10, 4, 298, 40));
    barrasCont.beforePrint = [dd](Control &c) {
        static_cast<Barcode128 &>(c).text = texto(dd->cdsParametros, "Contingencia_ID");
    };
    rotulo(ph, QStringLiteral("ConsultaAutenticidade"), QRectF(434, y0 + 76, 310, 40), 7.5, false,
           [dd]() -> QString { return limpar(texto(dd->cdsParametros, "ConsultaAutenticidade")); }, Qt::AlignHCenter, true);
    // nature of the operation and protocol block
    const double y1 = y0 + 120;
    caixa(ph, QStringLiteral("NatOp"), 0, y1, 430, QStringLiteral("NATUREZA DA OPERAÇÃO"), ide("NatOp"));
    // Composed by hand because caixa takes a fixed caption, while here both caption and value come
    // from the parameters at print time. The frame label doubles as the caption, and the two
    // spaces in front of the description keep it off the border.
    Panel &contId = ph.add<Panel>(QStringLiteral("ChildContingenciaIdentificacao"), QRectF(430, y1, 318, BOX));
    Label &descr = contId.add<Label>(QStringLiteral("ContingenciaDescricao"), QRectF(0, 0, 318, BOX));
    descr.border = true;
    descr.font = fonte(5.5);
    descr.beforePrint = [dd](Control &c) {
        static_cast<Label &>(c).text = QStringLiteral("  ") + texto(dd->cdsParametros, "Contingencia_Descricao");
    };
    rotulo(contId, QStringLiteral("ContingenciaValor"), QRectF(2, CAP + 1, 314, BOX - CAP - 2), 8, true,
           par("Contingencia_Valor"), Qt::AlignHCenter);
    const double y2 = y1 + BOX;
    caixa(ph, QStringLiteral("EmitenteIE"), 0, y2, 250, QStringLiteral("INSCRIÇÃO ESTADUAL"), emi("IE"));
    caixa(ph, QStringLiteral("EmitenteIEST"), 250, y2, 250, QStringLiteral("INSCRIÇÃO ESTADUAL DO SUBST. TRIB."),
          emi("IEST"));
    caixa(ph, QStringLiteral("EmitenteCNPJ"), 500, y2, 248, QStringLiteral("CNPJ / CPF"), emi("CNPJ"));
    // With the offsets above this comes to 206 + 24 + 2 = 232 units. It has to be recalculated
    // from the last row whenever a row is added.
    ph.height = y2 + BOX + 2;
    // Runs once for each printed header and advances the sheet counter. An unset Folha reads as 0,
    // so the first sheet becomes 1; with Folha at 2 and TotalFolhas at 5 the text is "FOLHA 3/5".
    // The code that prints must supply TotalFolhas and reset Folha before a new pass, or numbering
    // continues from the previous one. The captured references stay valid because the controls
    // belong to the report, which lives on the heap and does not move when the unique_ptr is
    // returned.
    ph.beforeBandPrint = [&r, dd, &canhotoTopo, &folha, noTopo, &contCab](Band &) {
        const int n = r.variables.value(QStringLiteral("Folha")).toInt() + 1;
        r.variables.insert(QStringLiteral("Folha"), n);
        folha.text = QStringLiteral("FOLHA %1/%2").arg(n).arg(r.variables.value(QStringLiteral("TotalFolhas")).toInt());
        // The top stub belongs to the first sheet alone. The footer hook applies the opposite
        // position test, so exactly one of the two copies is visible on sheet 1 and neither on
        // later sheets.
        canhotoTopo.visible = n == 1 && noTopo();
        contCab.visible = !texto(dd->cdsParametros, "Contingencia_ID").isEmpty();
    };

    // ---- first sheet: recipient, invoice, taxes, carrier
    Band &dest = r.addBand(QStringLiteral("Destinatario"), 3 * BOX + 12);
    secao(dest, 1, QStringLiteral("DESTINATÁRIO / REMETENTE"));
    double y = 11;
    caixa(dest, QStringLiteral("DestNome"), 0, y, 450, QStringLiteral("NOME / RAZÃO SOCIAL"), dst("XNome"));
    caixa(dest, QStringLiteral("DestCNPJ"), 450, y, 170, QStringLiteral("CNPJ / CPF"), dst("CNPJCPF"));
    caixa(dest, QStringLiteral("DataEmissao"), 620, y, 128, QStringLiteral("DATA DA EMISSÃO"), ide("DEmi"));
    y += BOX;
    // Number and complement are added with their separators only when filled: street, ", " and
    // number, " - " and complement. A missing complement leaves no trailing dash.
    caixa(dest, QStringLiteral("DestEndereco"), 0, y, 350, QStringLiteral("ENDEREÇO"), [dd]() -> QString {
        QString e = texto(dd->cdsDestinatario, "XLgr");
        if (!texto(dd->cdsDestinatario, "Nro").isEmpty())
            e += QStringLiteral(", ") + texto(dd->cdsDestinatario, "Nro");
        if (!texto(dd->cdsDestinatario, "XCpl").isEmpty())
            e += QStringLiteral(" - ") + texto(dd->cdsDestinatario, "XCpl");
        return e;
    });
    caixa(dest, QStringLiteral("DestBairro"), 350, y, 170, QStringLiteral("BAIRRO / DISTRITO"), dst("XBairro"));
    caixa(dest, QStringLiteral("DestCEP"), 520, y, 100, QStringLiteral("CEP"), dst("CEP"));
    caixa(dest, QStringLiteral("DataSaida"), 620, y, 128, QStringLiteral("DATA DA SAÍDA / ENTRADA"), ide("DSaiEnt"));
    y += BOX;
    caixa(dest, QStringLiteral("DestMunicipio"), 0, y, 280, QStringLiteral("MUNICÍPIO"), dst("XMun"));
    caixa(dest, QStringLiteral("DestFone"), 280, y, 140, QStringLiteral("FONE / FAX"), dst("Fone"));
    caixa(dest, QStringLiteral("DestUF"), 420, y, 40, QStringLiteral("UF"), dst("UF"));
    caixa(dest, QStringLiteral("DestIE"), 460, y, 160, QStringLiteral("INSCRIÇÃO ESTADUAL"), dst("IE"));
    caixa(dest, QStringLiteral("HoraSaida"), 620, y, 128, QStringLiteral("HORA DA SAÍDA / ENTRADA"), ide("HoraSaida"));

    // Shared by the pick-up and delivery places, whose datasets use the same field names. The
    // table pointer is captured by value in the inner closures because this lambda's own
    // parameters are gone by the time they run.
    auto local = [&](const QString &nome, const QString &titulo, MemTable *t) {
        Band &b = r.addBand(nome, BOX + 12);
        secao(b, 1, titulo);
        caixa(b, nome + QStringLiteral("Dados"), 0, 11, W, QStringLiteral("NOME / CNPJ / CPF / ENDEREÇO / MUNICÍPIO / UF"),
              [t]() -> QString {
                  return texto(*t, "XNome") + QStringLiteral("  ") + texto(*t, "CNPJ") + QStringLiteral("  ") +
                         texto(*t, "XLgr") + QStringLiteral(", ") + texto(*t, "Nro") + QStringLiteral(" - ") +
                         texto(*t, "XBairro") + QStringLiteral(" - ") + texto(*t, "XMun") + QStringLiteral("/") +
                         texto(*t, "UF");
              });
        // An invoice without a separate place has no row in the table, and the whole band is then
        // left out instead of printing an empty box.
        b.beforeBandPrint = [t](Band &band) { band.visible = t->rowCount() > 0; };
    };
    local(QStringLiteral("LocalRetirada"), QStringLiteral("INFORMAÇÕES DO LOCAL DE RETIRADA"), &d.cdsLocalRetirada);
    local(QStringLiteral("LocalEntrega"), QStringLiteral("INFORMAÇÕES DO LOCAL DE ENTREGA"), &d.cdsLocalEntrega);

    Band &fat = r.addBand(QStringLiteral("FaturaDuplicatas"), 12 + BOX);
    secao(fat, 1, QStringLiteral("FATURA / DUPLICATAS"));
    // Joins billing data and instalments into one text, on separate lines. Either part may be
    // missing: an invoice can have a payment description without instalments, or the reverse.
    rotulo(fat, QStringLiteral("Fatura"), QRectF(0, 11, W, BOX), 7, false, [dd]() -> QString {
        const MemTable &f = dd->cdsFatura;
        QStringList partes;
        if (f.rowCount() > 0) {
            QString linha = texto(f, "Pagamento");
            // Number and amounts are added only when nFat holds a value; otherwise the line
            // carries just the payment description. Trimming removes the leading spaces left when
            // that description is empty.
            if (f.value(0, "nFat").isValid())
                linha += QStringLiteral("   Número: ") + texto(f, "nFat") + QStringLiteral("   Valor Original: ") +
                         texto(f, "vOrig") + QStringLiteral("   Desconto: ") + texto(f, "vDesc") +
                         QStringLiteral("   Valor Líquido: ") + texto(f, "vLiq");
            partes << linha.trimmed();
        }
        QStringList dups;
        // One entry per instalment row. The three values go into a single arg() call, which
        // substitutes them in one pass, so a percent sign inside a value cannot be taken for
        // another placeholder.
        for (int i = 0; i < dd->cdsDuplicatas.rowCount(); ++i)
            dups << QStringLiteral("Nº %1  Venc. %2  R$ %3")
                        .arg(texto(dd->cdsDuplicatas, "NDup", i), texto(dd->cdsDuplicatas, "DVenc", i),
                             texto(dd->cdsDuplicatas, "VDup", i));
        if (!dups.isEmpty())
            partes << dups.join(QStringLiteral("     "));
        // rotulo switches autoSize off for wrapped text; it is turned on again here because the
        // number of instalments, and so the number of lines, is open.
        return partes.join(QLatin1Char('\n'));
    }, Qt::AlignLeft, true).autoSize = true;
    fat.beforeBandPrint = [dd](Band &b) { b.visible = dd->cdsFatura.rowCount() > 0 || dd->cdsDuplicatas.rowCount() > 0; };

    Band &calc = r.addBand(QStringLiteral("CalculoImposto"), 2 * BOX + 12);
    secao(calc, 1, QStringLiteral("CÁLCULO DO IMPOSTO"));
    // Seven equal columns of about 106.86 units. The last begins at 6 * W / 7 and ends exactly at
    // W.
    const double cw = W / 7.0;
    // Pairs of caption and field name for the two rows. The arrays are local, but their pointers
    // refer to string literals, so the closures may keep them after this function returns. Both
    // arrays need exactly seven entries to match the loop below.
    const std::pair<const char *, const char *> linha1[] = {
        {"BASE DE CÁLC. DO ICMS", "VBC"}, {"VALOR DO ICMS", "VICMS"},      {"BASE DE CÁLC. ICMS S.T.", "VBCST"},
        {"VALOR DO ICMS SUBST.", "VST"}, {"V. IMP. IMPORTAÇÃO", "VII"},    {"V. TOT. TRIB.", "VTotTrib"},
        {"V. TOTAL PRODUTOS", "VProd"}};
    // A null field name marks the combined PIS / COFINS box, which the loop fills from two fields.
    const std::pair<const char *, const char *> linha2[] = {
        {"VALOR DO FRETE", "VFrete"}, {"VALOR DO SEGURO", "VSeg"}, {"DESCONTO", "VDesc"},
        {"OUTRAS DESPESAS", "VOutro"}, {"VALOR TOTAL IPI", "VIPI"}, {"VALOR DO PIS / COFINS", nullptr},
        {"V. TOTAL DA NOTA", "VNF"}};
    for (int i = 0; i < 7; ++i) {
        caixa(calc, QStringLiteral("Imposto_") + QString::fromLatin1(linha1[i].second), i * cw, 11, cw,
              QString::fromUtf8(linha1[i].first), imp(linha1[i].second), Qt::AlignRight);
        const char *campo = linha2[i].second;
        // Boxes of the second row are named by index, since one of them has no field name to build
        // a name from. The last column, the invoice total, is the one printed in bold.
        caixa(calc, QStringLiteral("Imposto2_%1").arg(i), i * cw, 11 + BOX, cw, QString::fromUtf8(linha2[i].first),
              campo ? imp(campo)
                    : Valor([dd]() -> QString {
                          return texto(dd->cdsCalculoImposto, "VPIS") + QStringLiteral(" / ") +
                                 texto(dd->cdsCalculoImposto, "VCOFINS");
                      }),
              Qt::AlignRight, BOX, 7.5, i == 6);
    }

    Band &transp = r.addBand(QStringLiteral("Transportador"), 2 * BOX + 12);
    secao(transp, 1, QStringLiteral("TRANSPORTADOR / VOLUMES TRANSPORTADOS"));
    caixa(transp, QStringLiteral("TranspNome"), 0, 11, 270, QStringLiteral("NOME / RAZÃO SOCIAL"), tra("XNome"));
    caixa(transp, QStringLiteral("ModFrete"), 270, 11, 140, QStringLiteral("FRETE POR CONTA"), tra("ModFrete"));
    caixa(transp, QStringLiteral("RNTC"), 410, 11, 70, QStringLiteral("CÓDIGO ANTT"), vei("RNTC"));
    caixa(transp, QStringLiteral("Placa"), 480, 11, 70, QStringLiteral("PLACA DO VEÍCULO"), vei("PLACA"));
    caixa(transp, QStringLiteral("PlacaUF"), 550, 11, 30, QStringLiteral("UF"), vei("UF"));
    caixa(transp, QStringLiteral("TranspCNPJ"), 580, 11, 168, QStringLiteral("CNPJ / CPF"), tra("CNPJCPF"));
    caixa(transp, QStringLiteral("TranspEndereco"), 0, 11 + BOX, 350, QStringLiteral("ENDEREÇO"), tra("XEnder"));
    caixa(transp, QStringLiteral("TranspMunicipio"), 350, 11 + BOX, 200, QStringLiteral("MUNICÍPIO"), tra("XMun"));
    caixa(transp, QStringLiteral("TranspUF"), 550, 11 + BOX, 30, QStringLiteral("UF"), tra("UF"));
    caixa(transp, QStringLiteral("TranspIE"), 580, 11 + BOX, 168, QStringLiteral("INSCRIÇÃO ESTADUAL"), tra("IE"));

    // The current row is shared between the onRecord hook, which stores it, and the cell
    // functions, which take no row argument. A shared_ptr keeps the integer alive for as long as
    // any of those closures exists; a local captured by reference would be gone at print time.
    auto vol = std::make_shared<int>(0);
    SubDetail &volumes = r.addSubDetail(QStringLiteral("Volumes"));
    volumes.recordCount = [dd]() -> int { return dd->cdsVolumes.rowCount(); };
    volumes.onRecord = [vol](int i) { *vol = i; };
    volumes.detail.height = BOX;
    const std::pair<const char *, const char *> colunasVol[] = {
        {"QUANTIDADE", "QVol"}, {"ESPÉCIE", "Esp"}, {"MARCA", "Marca"}, {"NUMERAÇÃO", "NVol"},
        {"PESO BRUTO", "PesoB"}, {"PESO LÍQUIDO", "PesoL"}};
    // The column position selects the format: index 0 is printed as a whole number, 4 and 5 are
    // weights with three decimals, and the rest is plain text. Reordering or inserting entries in
    // colunasVol means adjusting these tests as well.
    for (int i = 0; i < 6; ++i) {
        const char *campo = colunasVol[i].second;
        caixa(volumes.detail, QStringLiteral("Volume_") + QString::fromLatin1(campo), i * (W / 6), 0, W / 6,
              QString::fromUtf8(colunasVol[i].first), [dd, vol, campo, i]() -> QString {
                  if (i == 0)
                      return numero(dd->cdsVolumes, campo, QStringLiteral("0"), *vol);
                  if (i >= 4)
                      return numero(dd->cdsVolumes, campo, QStringLiteral(",0.000"), *vol);
                  return texto(dd->cdsVolumes, campo, *vol);
              });
    }

    // ---- items
    struct Coluna {
        // One item column. Heading and detail cell are both generated from the same entry, which
        // keeps their positions and widths in step.
        const char *titulo;
        const char *campo;
        double largura;
        Qt::Alignment alinhamento;
    };
    // The widths add up to 748, the full content width W. Widening one column means taking the
    // same amount from another, otherwise the last ones run past the right margin.
    const Coluna colunas[] = {
        {"CÓDIGO", "CProd", 60, Qt::AlignLeft},           {"DESCRIÇÃO DO PRODUTO / SERVIÇO", "DescricaoProduto", 165, Qt::AlignLeft},
        {"NCM/SH", "NCM", 45, Qt::AlignHCenter},          {"O/CST", "CST", 28, Qt::AlignHCenter},
        {"CFOP", "CFOP", 30, Qt::AlignHCenter},           {"UN", "Unidade", 28, Qt::AlignHCenter},
        {"QUANT.", "Quantidade", 50, Qt::AlignRight},     {"VALOR UNIT.", "ValorUnitario", 55, Qt::AlignRight},
        {"VALOR TOTAL", "VProd", 55, Qt::AlignRight},     {"DESC.", "vDesc", 40, Qt::AlignRight},
        {"B.CÁLC. ICMS", "vBC", 50, Qt::AlignRight},      {"VALOR ICMS", "vICMS", 45, Qt::AlignRight},
        {"VALOR IPI", "vIPI", 40, Qt::AlignRight},        {"ALÍQ. ICMS", "pICMS", 32, Qt::AlignRight},
        {"ALÍQ. IPI", "pIPI", 25, Qt::AlignRight}};
    // Draws the item headings into whichever band it is given, so the heading in the flow and the
    // repeated one stay identical. The 18-unit cells start at y = 11, hence the height of 29.
    auto cabecalhoItens = [&](Band &b) {
        secao(b, 1, QStringLiteral("DADOS DOS PRODUTOS / SERVIÇOS"));
        double x = 0;
        for (const Coluna &c : colunas) {
            Label &l = fixo(b, QRectF(x, 11, c.largura, 18), QString::fromUtf8(c.titulo), 5.5, false, Qt::AlignHCenter);
            l.border = true;
            l.wordWrap = true;
            x += c.largura;
        }
        b.height = 29;
    };
    Band &cabecalho = r.addBand(QStringLiteral("CabecalhoItens"), 29);
    cabecalhoItens(cabecalho);
    cabecalhoItens(r.columnHeader());
    // On the first sheet the headings come from the CabecalhoItens band, printed in the flow after
    // the carrier data, so the repeated copy is hidden there and appears from sheet 2 on. This
    // relies on the page header having already advanced Folha for the sheet.
    r.columnHeader().beforeBandPrint = [&r](Band &b) { b.visible = r.variables.value(QStringLiteral("Folha")).toInt() > 1; };

    auto linha = std::make_shared<int>(0);
    DataSection &itens = r.addData(QStringLiteral("DadosProdutos"), &d.cdsDadosProdutos);
    // Same arrangement as for the volumes: the section reports each row before its cells are
    // evaluated, and the cells read the index through the shared integer.
    itens.onRecord = [linha](int row) { *linha = row; };
    itens.detail.height = 12;
    double x = 0;
    for (const Coluna &c : colunas) {
        const char *campo = c.campo;
        // The conversion to QByteArray makes this a comparison of contents; comparing the
        // character pointers directly would depend on where the literals are stored.
        const bool descricao = QByteArray(campo) == "DescricaoProduto";
        // The cell is inset by one unit on each side of its column. The text passes through limpar
        // so that stray line breaks at its ends do not take up lines in a cell that can grow.
        Label &l = rotulo(itens.detail, QStringLiteral("Item_") + QString::fromLatin1(campo),
                          QRectF(x + 1, 2, c.largura - 2, 10), 6, false, [dd, linha, campo]() -> QString {
                              return limpar(texto(dd->cdsDadosProdutos, campo, *linha));
                          }, c.alinhamento, true);
        // Only description, unit, quantity and unit price may grow when their text wraps. The
        // other columns keep the 10-unit height.
        l.autoSize = descricao || QByteArray(campo) == "Unidade" || QByteArray(campo) == "Quantidade" ||
                     QByteArray(campo) == "ValorUnitario";
        x += c.largura;
    }
    // Placed at the top of the detail band, so the dotted line separates an item from what
    // precedes it and does not depend on how tall the item becomes.
    Rule &sep = itens.detail.add<Rule>(QString(), QRectF(0, 0, W, 0.5));
    sep.dotted = true;

    // ---- ISSQN and additional data
    Band &issqn = r.addBand(QStringLiteral("ISSQN"), BOX + 12);
    secao(issqn, 1, QStringLiteral("CÁLCULO DO ISSQN"));
    caixa(issqn, QStringLiteral("EmitenteIM"), 0, 11, 187, QStringLiteral("INSCRIÇÃO MUNICIPAL"), emi("IM"));
    const std::pair<const char *, const char *> colunasIss[] = {
        {"VALOR TOTAL DOS SERVIÇOS", "vSERV"}, {"BASE DE CÁLCULO DO ISSQN", "vBC"}, {"VALOR DO ISSQN", "vISS"}};
    // Four boxes of 187 units fill the 748: the municipal registration, then these three at 187,
    // 374 and 561.
    for (int i = 0; i < 3; ++i) {
        const char *campo = colunasIss[i].second;
        caixa(issqn, QStringLiteral("ISSQN_") + QString::fromLatin1(campo), 187 + i * 187, 11, 187,
              QString::fromUtf8(colunasIss[i].first), [dd, campo]() -> QString { return texto(dd->cdsISSQN, campo); }, Qt::AlignRight);
    }
    issqn.beforeBandPrint = [dd](Band &b) {
        // The band needs a row and a services total above zero. toRaw4 may yield no number, and
        // that case counts as zero, so the band is hidden then too.
        b.visible = dd->cdsISSQN.rowCount() > 0 && reports::toRaw4(dd->cdsISSQN.value(0, "vSERV")).value_or(0) > 0;
    };

    Band &adic = r.addBand(QStringLiteral("DadosAdicionais"), 12 + 60);
    secao(adic, 1, QStringLiteral("DADOS ADICIONAIS"));
    adic.add<Label>(QString(), QRectF(0, 11, 520, 60)).border = true;
    fixo(adic, QRectF(2, 12, 300, CAP), QStringLiteral("INFORMAÇÕES COMPLEMENTARES"));
    Label &obs = rotulo(adic, QStringLiteral("InformacoesComplementares"), QRectF(2, 12 + CAP, 516, 48), 6.5, false,
                        [dd]() -> QString { return limpar(texto(dd->cdsInformacoesAdicionais, "OBS")); }, Qt::AlignLeft, true);
    // The complementary information has no fixed length, so this text may grow beyond its initial
    // 48 units.
    obs.autoSize = true;
    adic.add<Label>(QString(), QRectF(520, 11, 228, 60)).border = true;
    fixo(adic, QRectF(522, 12, 224, CAP), QStringLiteral("RESERVADO AO FISCO"));
    rotulo(adic, QStringLiteral("MensagemSEFAZ"), QRectF(522, 12 + CAP, 224, 48), 6.5, false,
           [dd]() -> QString { return texto(dd->cdsInformacoesAdicionais, "MensagemSEFAZ"); }, Qt::AlignLeft, true);

    // ---- page footer: stub at the foot of the first sheet, watermark, credit line
    Band &pf = r.pageFooter();
    pf.name = QStringLiteral("Rodape");
    // Large grey message from the parameters, in the first 56 units of the footer. It can
    // collapse, so that hiding it need not leave a gap when there is no message.
    Label &marca = rotulo(pf, QStringLiteral("Mensagem0"), QRectF(0, 0, W, 56), 18, true,
                          [dd]() -> QString { return limpar(texto(dd->cdsParametros, "Mensagem0")); }, Qt::AlignHCenter, true);
    marca.color = QColor(150, 150, 150);
    marca.collapseWhenHidden = true;
    // The stub occupies 56 to 118 in the footer and the credit line begins at 120, which accounts
    // for the total height of 130.
    Panel &canhotoRodape = canhoto(pf, QStringLiteral("CanhotoRodape"), 56);
    rotulo(pf, QStringLiteral("Sistema"), QRectF(0, 120, W, 10), 5.5, false,
           [dd]() -> QString { return texto(dd->cdsParametros, "Sistema") + texto(dd->cdsParametros, "Usuario"); }, Qt::AlignRight);
    pf.height = 130;
    // Reads the sheet number without changing it, so it depends on the header of the same sheet
    // having run first. The bottom stub shows only on sheet 1 and only when poscanhoto is "1"; the
    // message is hidden when nothing remains of it after trimming.
    pf.beforeBandPrint = [&r, &canhotoRodape, &marca, noTopo, dd](Band &) {
        canhotoRodape.visible = r.variables.value(QStringLiteral("Folha")).toInt() == 1 && !noTopo();
        marca.visible = !limpar(texto(dd->cdsParametros, "Mensagem0")).isEmpty();
    };
    return rep;
}

// ---------------------------------------------------------------- event print

std::unique_ptr<Report> danfeEvento(TDAZuNFeFRClass &d)
{
    // Builds the print of an invoice event. Title, invoice identification and event data print
    // unconditionally; issuer and recipient depend on a report variable, and the closing text
    // bands depend on the event type. As in the invoice layout, values are read at print time,
    // here from the first row of cdsEventos.
    auto rep = std::make_unique<Report>();
    Report &r = *rep;
    r.page = PageSetup::a4();
    r.page.marginsMM = QMarginsF(6, 8, 5.1, 8);
    r.title = QStringLiteral("Evento");
    TDAZuNFeFRClass *dd = &d;
    auto ev = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsEventos, c); }); };
    auto emi = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsEmitente, c); }); };
    auto dst = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsDestinatario, c); }); };
    // Code 110110 is the correction letter. It decides which of the closing text bands are
    // printed.
    auto ehCCe = [dd]() -> bool { return texto(dd->cdsEventos, "TipoEvento") == QLatin1String("110110"); };

    Band &t = r.titleBand();
    t.name = QStringLiteral("ReportTitle1");
    rotulo(t, QStringLiteral("TituloEvento"), QRectF(0, 0, W, 22), 13, true, [dd]() -> QString {
        return texto(dd->cdsEventos, "DescricaoTipoEvento").toUpper();
    }, Qt::AlignHCenter);
    fixo(t, QRectF(0, 22, W, 12), QStringLiteral("Não possui valor fiscal. Simples representação do evento indicado abaixo."),
         7, false, Qt::AlignHCenter);
    rotulo(t, QStringLiteral("Ambiente"), QRectF(0, 34, W, 14), 9, true, ev("tpAmb"), Qt::AlignHCenter);
    t.height = 50;

    // Besides the heading and a row of boxes, the band leaves room for the barcode, which runs
    // from y = 38 to y = 78.
    Band &nota = r.addBand(QStringLiteral("NotaFiscal"), 12 + 2 * BOX + 46);
    secao(nota, 1, QStringLiteral("NOTA FISCAL ELETRÔNICA"));
    caixa(nota, QStringLiteral("Modelo"), 0, 11, 80, QStringLiteral("MODELO"), ev("Modelo"));
    caixa(nota, QStringLiteral("Serie"), 80, 11, 80, QStringLiteral("SÉRIE"), ev("Serie"));
    caixa(nota, QStringLiteral("Numero"), 160, 11, 120, QStringLiteral("NÚMERO"), ev("Numero"));
    caixa(nota, QStringLiteral("MesAno"), 280, 11, 100, QStringLiteral("MÊS / ANO DA EMISSÃO"), ev("MesAno"));
    caixa(nota, QStringLiteral("ChaveAcesso"), 380, 11, 368, QStringLiteral("CHAVE DE ACESSO"), ev("ChaveAcesso"),
          Qt::AlignHCenter, BOX, 8, true);
    Barcode128 &barras = nota.add<Barcode128>(QStringLiteral("CodigoBarras"), QRectF(400, 11 + BOX + 3, 330, 40));
    barras.beforePrint = [dd](Control &c) { static_cast<Barcode128 &>(c).text = texto(dd->cdsEventos, "Barras"); };

    Band &evento = r.addBand(QStringLiteral("DadosEvento"), 12 + 3 * BOX);
    secao(evento, 1, QStringLiteral("EVENTO"));
    double y = 11;
    caixa(evento, QStringLiteral("cOrgao"), 0, y, 100, QStringLiteral("ÓRGÃO"),
          [dd]() -> QString { return numero(dd->cdsEventos, "cOrgao", QStringLiteral("0")); });
    caixa(evento, QStringLiteral("TipoEvento"), 100, y, 100, QStringLiteral("TIPO DO EVENTO"), ev("TipoEvento"));
    caixa(evento, QStringLiteral("nSeqEvento"), 200, y, 100, QStringLiteral("SEQUÊNCIA"),
          [dd]() -> QString { return numero(dd->cdsEventos, "nSeqEvento", QStringLiteral("0")); });
    caixa(evento, QStringLiteral("versaoEvento"), 300, y, 100, QStringLiteral("VERSÃO DO EVENTO"), ev("versaoEvento"));
    caixa(evento, QStringLiteral("dhEvento"), 400, y, 348, QStringLiteral("DATA E HORA DO EVENTO"), ev("dhEvento"));
    y += BOX;
    caixa(evento, QStringLiteral("DescEvento"), 0, y, 400, QStringLiteral("DESCRIÇÃO DO EVENTO"), ev("DescEvento"));
    // The numeric status code and its message share one box, joined by a dash that prints even if
    // both are empty.
    caixa(evento, QStringLiteral("Status"), 400, y, 348, QStringLiteral("STATUS"), [dd]() -> QString {
        return numero(dd->cdsEventos, "cStat", QStringLiteral("0")) + QStringLiteral(" - ") +
               texto(dd->cdsEventos, "xMotivo");
    });
    y += BOX;
    caixa(evento, QStringLiteral("nProt"), 0, y, 400, QStringLiteral("PROTOCOLO"), ev("nProt"));
    caixa(evento, QStringLiteral("dhRegEvento"), 400, y, 348, QStringLiteral("DATA E HORA DO REGISTRO"),
          ev("dhRegEvento"));

    // The comparison includes the apostrophes: the variable must hold the three characters 'S',
    // and a plain S does not match. When it is unset, the issuer and recipient bands are both
    // hidden. It is read at print time, so it can be set after the layout has been created.
    auto possuiNFe = [&r]() -> bool { return r.variables.value(QStringLiteral("PossuiNFe")).toString() == QLatin1String("'S'"); };
    Band &emitente = r.addBand(QStringLiteral("Emitente"), 12 + 2 * BOX);
    secao(emitente, 1, QStringLiteral("EMITENTE"));
    caixa(emitente, QStringLiteral("EmitNome"), 0, 11, 500, QStringLiteral("NOME / RAZÃO SOCIAL"), emi("XNome"));
    caixa(emitente, QStringLiteral("EmitCNPJ"), 500, 11, 248, QStringLiteral("CNPJ / CPF"), emi("CNPJ"));
    caixa(emitente, QStringLiteral("EmitEnd"), 0, 11 + BOX, 500, QStringLiteral("ENDEREÇO"),
          [dd]() -> QString { return texto(dd->cdsEmitente, "XLgr") + QStringLiteral(", ") + texto(dd->cdsEmitente, "Nro"); });
    caixa(emitente, QStringLiteral("EmitMun"), 500, 11 + BOX, 200, QStringLiteral("MUNICÍPIO"), emi("XMun"));
    caixa(emitente, QStringLiteral("EmitUF"), 700, 11 + BOX, 48, QStringLiteral("UF"), emi("UF"));
    emitente.beforeBandPrint = [possuiNFe](Band &b) { b.visible = possuiNFe(); };
    Band &dest = r.addBand(QStringLiteral("Destinatario"), 12 + 2 * BOX);
    secao(dest, 1, QStringLiteral("DESTINATÁRIO / REMETENTE"));
    caixa(dest, QStringLiteral("DestNome"), 0, 11, 500, QStringLiteral("NOME / RAZÃO SOCIAL"), dst("XNome"));
    caixa(dest, QStringLiteral("DestCNPJ"), 500, 11, 248, QStringLiteral("CNPJ / CPF"), dst("CNPJCPF"));
    caixa(dest, QStringLiteral("DestEnd"), 0, 11 + BOX, 500, QStringLiteral("ENDEREÇO"),
          [dd]() -> QString { return texto(dd->cdsDestinatario, "XLgr") + QStringLiteral(", ") + texto(dd->cdsDestinatario, "Nro"); });
    caixa(dest, QStringLiteral("DestMun"), 500, 11 + BOX, 200, QStringLiteral("MUNICÍPIO"), dst("XMun"));
    caixa(dest, QStringLiteral("DestUF"), 700, 11 + BOX, 48, QStringLiteral("UF"), dst("UF"));
    dest.beforeBandPrint = [possuiNFe](Band &b) { b.visible = possuiNFe(); };

    // Adds a band for one free text of the event. The flag says whether the text belongs to a
    // correction letter, and the band shows only when that agrees with the event type. With
    // TipoEvento 110110 the correction and its conditions of use print and the justification is
    // hidden; with any other type, or with no event row, it is the reverse.
    auto blob = [&](const QString &nome, const QString &titulo, const char *campo, bool cce) {
        Band &b = r.addBand(nome, 40);
        secao(b, 1, titulo);
        Label &m = rotulo(b, nome + QStringLiteral("Texto"), QRectF(2, 12, W - 4, 26), 8, false,
                          [dd, campo]() -> QString { return limpar(texto(dd->cdsEventos, campo)); }, Qt::AlignLeft, true);
        // These texts vary in length, so the control may grow past its initial 26 units.
        m.autoSize = true;
        b.beforeBandPrint = [ehCCe, cce](Band &band) { band.visible = ehCCe() == cce; };
    };
    blob(QStringLiteral("Correcao"), QStringLiteral("CORREÇÃO"), "xCorrecao", true);
    blob(QStringLiteral("CondicoesUso"), QStringLiteral("CONDIÇÕES DE USO"), "xCondUso", true);
    blob(QStringLiteral("Justificativa"), QStringLiteral("JUSTIFICATIVA"), "xJust", false);

    Band &pf = r.pageFooter();
    rotulo(pf, QStringLiteral("Sistema"), QRectF(0, 0, W, 10), 5.5, false,
           [dd]() -> QString { return texto(dd->cdsParametros, "Sistema") + texto(dd->cdsParametros, "Usuario"); }, Qt::AlignRight);
    pf.height = 10;
    return rep;
}

// ---------------------------------------------------------------- voiding print

std::unique_ptr<Report> danfeInutilizacao(TDAZuNFeFRClass &d)
{
    // Builds the print that records the voiding of a range of invoice numbers. It is a single data
    // band fed by the first row of cdsInutilizacao, with the same margins and credit line as the
    // event print.
    auto rep = std::make_unique<Report>();
    Report &r = *rep;
    r.page = PageSetup::a4();
    r.page.marginsMM = QMarginsF(6, 8, 5.1, 8);
    r.title = QStringLiteral("Inutilização");
    TDAZuNFeFRClass *dd = &d;
    // Two makers of value functions: in returns the field as texto formats it, while num applies
    // the "0" mask for year, model, series and range limits, so they print as whole numbers
    // without separators.
    auto in = [dd](const char *c) { return Valor([dd, c]() -> QString { return texto(dd->cdsInutilizacao, c); }); };
    auto num = [dd](const char *c) {
        return Valor([dd, c]() -> QString { return numero(dd->cdsInutilizacao, c, QStringLiteral("0")); });
    };
    Band &t = r.titleBand();
    t.name = QStringLiteral("ReportTitle1");
    fixo(t, QRectF(0, 0, W, 22), QStringLiteral("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-e"), 13, true, Qt::AlignHCenter);
    rotulo(t, QStringLiteral("Ambiente"), QRectF(0, 24, W, 14), 9, true, in("TpAmb"), Qt::AlignHCenter);
    t.height = 40;

    // Five rows of boxes, from y = 11 to y = 131, in a band of 132 units. Another row needs one
    // more BOX in this height.
    Band &b = r.addBand(QStringLiteral("DadosInutilizacao"), 12 + 5 * BOX);
    secao(b, 1, QStringLiteral("DADOS DA INUTILIZAÇÃO"));
    double y = 11;
    caixa(b, QStringLiteral("ID"), 0, y, 500, QStringLiteral("IDENTIFICAÇÃO"), in("ID"));
    caixa(b, QStringLiteral("CNPJ"), 500, y, 248, QStringLiteral("CNPJ"), in("CNPJ"));
    y += BOX;
    caixa(b, QStringLiteral("cUF"), 0, y, 100, QStringLiteral("UF"), in("cUF"));
    caixa(b, QStringLiteral("Ano"), 100, y, 100, QStringLiteral("ANO"), num("Ano"));
    caixa(b, QStringLiteral("Modelo"), 200, y, 100, QStringLiteral("MODELO"), num("Modelo"));
    caixa(b, QStringLiteral("Serie"), 300, y, 100, QStringLiteral("SÉRIE"), num("Serie"));
    caixa(b, QStringLiteral("nNFIni"), 400, y, 174, QStringLiteral("NÚMERO INICIAL"), num("nNFIni"));
    caixa(b, QStringLiteral("nNFFin"), 574, y, 174, QStringLiteral("NÚMERO FINAL"), num("nNFFin"));
    y += BOX;
    caixa(b, QStringLiteral("xJust"), 0, y, W, QStringLiteral("JUSTIFICATIVA"), in("xJust"));
    y += BOX;
    caixa(b, QStringLiteral("versao"), 0, y, 150, QStringLiteral("VERSÃO"), in("versao"));
    caixa(b, QStringLiteral("verAplic"), 150, y, 200, QStringLiteral("VERSÃO DO APLICATIVO"), in("verAplic"));
    caixa(b, QStringLiteral("Status"), 350, y, 398, QStringLiteral("STATUS"), [dd]() -> QString {
        return numero(dd->cdsInutilizacao, "cStat", QStringLiteral("0")) + QStringLiteral(" - ") +
               texto(dd->cdsInutilizacao, "xMotivo");
    });
    y += BOX;
    caixa(b, QStringLiteral("nProt"), 0, y, 400, QStringLiteral("PROTOCOLO"), in("nProt"));
    caixa(b, QStringLiteral("dhRecbto"), 400, y, 348, QStringLiteral("DATA E HORA DO RECEBIMENTO"), in("dhRecbto"));

    Band &pf = r.pageFooter();
    rotulo(pf, QStringLiteral("Sistema"), QRectF(0, 0, W, 10), 5.5, false,
           [dd]() -> QString { return texto(dd->cdsParametros, "Sistema") + texto(dd->cdsParametros, "Usuario"); }, Qt::AlignRight);
    pf.height = 10;
    return rep;
}

// Map from layout name to factory, created with the three built-in layouts on first use, so it is
// ready even if another static initializer registers a layout early. Keys must be lower case,
// because both public functions convert names before using them. The map has no lock, so register
// layouts before other threads start creating them.
QMap<QString, FabricaLayout> &registro()
{
    static QMap<QString, FabricaLayout> mapa{{QStringLiteral("danferetrato"), danfeRetrato},
                                            {QStringLiteral("danfeevento"), danfeEvento},
                                            {QStringLiteral("danfeinutilizacao"), danfeInutilizacao}};
    return mapa;
}

} // namespace

// Builds a new report on each call and passes its ownership to the caller. Case is ignored, so
// "DANFERetrato" finds "danferetrato". An unknown name gives nullptr, which the caller has to
// check. The report keeps a pointer to dados when one of the built-in factories made it.
std::unique_ptr<Report> CriarLayoutDANFE(const QString &nome, TDAZuNFeFRClass &dados)
{
    const auto it = registro().constFind(nome.toLower());
    if (it == registro().constEnd())
        return nullptr;
    return it.value()(dados);
}

// Adds a factory or replaces the one already stored under the same name, ignoring case.
// Registering "DanfeEvento" therefore overrides the built-in event layout for later calls, while
// reports already created are unaffected.
void RegistrarLayoutDANFE(const QString &nome, FabricaLayout fabrica)
{
    registro().insert(nome.toLower(), std::move(fabrica));
}

// Encodes the UTF-8 form of the text as a QR code with medium error correction and paints it as
// black squares on white. A null image is returned when encoding fails, for example when the text
// exceeds the capacity of a QR symbol, so callers should test isNull().
QImage ImagemQRCodeDANFE(const QString &texto)
{
    const QByteArray dados = texto.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits. The text is passed as a C
    // string, so it ends at the first null character.
    QRcode *code = QRcode_encodeString8bit(dados.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return QImage();
    // Four pixels per module and a blank margin of four modules, the quiet zone readers expect
    // around a symbol. The smallest symbol, 21 modules wide, gives (21 + 8) * 4 = 116 pixels per
    // side.
    const int modulo = 4, margem = 4;
    const int lado = (code->width + 2 * margem) * modulo;
    QImage img(lado, lado, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The library stores one byte per module, row by row. Only the lowest bit tells black from
    // white; the others carry information about the module's role, so testing the whole byte would
    // paint white modules black.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.fillRect((x + margem) * modulo, (y + margem) * modulo, modulo, modulo, Qt::black);
    // Painting is finished explicitly before the image is returned, since the painter object still
    // exists at that point. The symbol was allocated by the library and has to be released with
    // its own function.
    p.end();
    QRcode_free(code);
    return img;
}

} // namespace fiscal_print
