"""The drawing primitives of the form generators in this folder.

A form is drawn in millimetres into the small subset of SVG that the entry windows render
(rect, line, text with a few presentation attributes, no transforms), then written to
standard output.
"""


class Form:
    def __init__(self, width, height, ink, font="Noto Serif CJK SC"):
        self.width, self.height, self.ink, self.font = width, height, ink, font
        self.out = []

    def rect(self, x, y, w, h, fill="none", stroke=None, sw=0.25, dash=None):
        d = f' stroke-dasharray="{dash}"' if dash else ""
        self.out.append(f'<rect x="{x:.2f}" y="{y:.2f}" width="{w:.2f}" height="{h:.2f}" '
                        f'fill="{fill}" stroke="{stroke or self.ink}" stroke-width="{sw}"{d}/>')

    def line(self, x1, y1, x2, y2, sw=0.2, stroke=None, dash=None):
        d = f' stroke-dasharray="{dash}"' if dash else ""
        self.out.append(f'<line x1="{x1:.2f}" y1="{y1:.2f}" x2="{x2:.2f}" y2="{y2:.2f}" '
                        f'stroke="{stroke or self.ink}" stroke-width="{sw}"{d}/>')

    def text(self, x, y, s, size=2.6, anchor="start", weight="normal", fill=None):
        self.out.append(f'<text x="{x:.2f}" y="{y:.2f}" font-size="{size}" text-anchor="{anchor}" '
                        f'font-weight="{weight}" fill="{fill or self.ink}">{s}</text>')

    def write(self):
        w, h = self.width, self.height
        print('<?xml version="1.0" encoding="UTF-8"?>')
        print(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w:g}mm" height="{h:g}mm" '
              f'viewBox="0 0 {w:g} {h:g}" font-family="{self.font}">')
        print("\n".join(self.out))
        print("</svg>")
