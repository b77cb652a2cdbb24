#pragma once
// Reads an ESC/POS byte stream back the way a receipt printer lays it out, from the public command reference:
// text lines with their fonts and widths in dots, bar codes and QR codes with their module widths and widths,
// cuts and the code page in effect. Every width is compared with the area it prints in: the print area given
// (576 dots for 80 mm at 203 dpi) or, in page mode, the region set with ESC W cut at the paper's edge.
//
// Fonts: A is 12 dots wide, B 9; ESC ! bit 5 or GS ! double the width. Bar codes: Code 128 symbols are 11
// modules, the stop 13; EAN-13 and UPC-A 95 modules, EAN-8 67; the module width is GS w (3 after ESC @). QR
// codes: model 2 sized for their data in byte mode (the largest version a printer may choose), 17 + 4 x version
// modules of GS ( k function 167's size (3 after ESC @); model 1 at its largest version, 14.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

class LeitorEscPos {
public:
    struct Trecho {
        QString texto;
        bool fonteB = false;
        bool negrito = false;
        int largura = 1;  // width multiplier
        int altura = 1;   // height multiplier
    };
    struct Linha {
        QString texto;            // the characters, decoded in the code page in effect
        QList<Trecho> trechos;    // runs of one font
        int largura = 0;          // dots
        int area = 0;             // dots the line has
        bool modoPagina = false;
        int alinhamento = 0;      // ESC a: 0 left, 1 centre, 2 right
        bool semPagina = false;   // a byte of 0x80 and up printed with no ESC t since the last ESC @
    };
    struct CodigoBarras {
        int simbologia = 0;       // GS k m, as function B (65 to 73)
        QString dados;            // the data it encodes (Code 128 code sets resolved)
        int modulo = 0;
        int largura = 0;
        int area = 0;
        bool modoPagina = false;
    };
    struct QRCode {
        QByteArray dados;
        int modelo = 2;
        int modulo = 0;
        int nivel = 0;            // 0 L, 1 M, 2 Q, 3 H
        int versao = 0;
        int largura = 0;
        int area = 0;
        bool modoPagina = false;
    };

    // larguraPapel: the print area in dots.
    LeitorEscPos(const QByteArray &bytes, int larguraPapel);

    QList<Linha> linhas;          // every printed line, empty ones included
    QList<CodigoBarras> barras;
    QList<QRCode> qrcodes;
    int cortes = 0;
    int resets = 0;               // ESC @
    int resetsSemPagina = 0;      // ESC @ not followed by ESC t before the next printed character
    QList<int> paginas;           // ESC t arguments, in order
    QStringList erros;            // bytes the reader does not know, commands cut short

    // The stream's last command that moves paper is a cut: no line feed, feed or print after it.
    bool terminaComCorte() const { return cortes > 0 && aposCorte; }
    // Lines, bar codes and QR codes wider than their area, one description each.
    QStringList excessos() const;
    // The texts of the non-empty lines.
    QStringList textos() const;

private:
    bool aposCorte = false;
};

} // namespace testsupport
