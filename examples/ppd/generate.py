#!/usr/bin/env python3
"""Writes the example printer descriptions of this folder.

One model table describes the Ondak C4050 MFP; each variant is the same
printer described in another language or encoding, or configured with other
installable options. Edit the table and run this script again; the .ppd
files are its output and are kept in the repository so that they can be
used without running anything.
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

# Page sizes: keyword, English text, width and length in points.
PAGE_SIZES = [
    ("Letter", "Letter", 612, 792),
    ("Legal", "Legal", 612, 1008),
    ("Executive", "Executive", 522, 756),
    ("Statement", "Statement", 396, 612),
    ("Tabloid", "Tabloid", 792, 1224),
    ("FanFoldGermanLegal", "8.5 x 13", 612, 936),
    ("12x19", "12 x 19", 864, 1368),
    ("A3", "A3", 842, 1191),
    ("A4", "A4", 595, 842),
    ("A5", "A5", 420, 595),
    ("A6", "A6", 297, 420),
    ("B4", "B4 (JIS)", 729, 1032),
    ("B5", "B5 (JIS)", 516, 729),
    ("SRA3", "SRA3", 907, 1276),
    ("5x7", "5 x 7", 360, 504),
    ("EnvMonarch", "Envelope Monarch", 279, 540),
    ("Env10", "Envelope #10", 297, 684),
    ("EnvDL", "Envelope DL", 312, 624),
    ("EnvC5", "Envelope C5", 459, 649),
]
MARGIN = 12

TRAYS = [("Tray1", "Tray 1"), ("Tray2", "Tray 2"), ("Tray3", "Tray 3"), ("Tray4", "Tray 4"),
         ("Bypass", "Bypass Tray")]

MEDIA_TYPES = [
    ("SystemDefault", "Printer Default"), ("Standard", "Plain"), ("Recycled", "Recycled"), ("Bond", "Bond"),
    ("Letterhead", "Letterhead"), ("PrePrinted", "Preprinted"), ("Punched", "Prepunched"), ("Labels", "Labels"),
    ("Transparency", "Transparency"), ("CardStock", "Card Stock"), ("Envelopes", "Envelope"),
    ("LightGlossy", "Light Glossy"), ("HeavyGlossy", "Heavy Glossy"), ("TabStock", "Tab Stock"),
    ("Custom1", "Custom Type 1"),
]

MEDIA_COLORS = [
    ("PrinterDefaultColor", "Printer Default"), ("White", "White"), ("Ivory", "Ivory"), ("Buff", "Buff"),
    ("Blue", "Blue"), ("Green", "Green"), ("Yellow", "Yellow"), ("Goldenrod", "Goldenrod"), ("Pink", "Pink"),
    ("Orange", "Orange"), ("Red", "Red"), ("Gray", "Gray"), ("Clear", "Clear"), ("Other", "Other"),
]


def pjl(name, value):
    return "@PJL SET %s = %s<0A>" % (name, value)


def setpagedevice(body):
    return "<<%s>> setpagedevice" % body


def userdict(name, value):
    return "userdict /%s %s put" % (name, value)


def slot_code(index):
    return setpagedevice("/MediaPosition %d" % index)


def cover_choices():
    return [("Auto", "No Cover", userdict("ODCoverTray", 0))] + [
        (k, t, userdict("ODCoverTray", i + 1)) for i, (k, t) in enumerate(TRAYS[:4])] + [
        ("Tray6", "Tray 6 (Inserter)", userdict("ODCoverTray", 6)),
        ("Bypass", "Bypass Tray", userdict("ODCoverTray", 100))]


# Options: (group, keyword, text, ui, section, order, default, choices). A
# choice is (keyword, text, code). JCL options go in the JCL section.
def model_options():
    lighten = [("Lighten%d" % n, "Lighten %d" % n, userdict("ODDensity", -n)) for n in range(5, 0, -1)]
    darken = [("Darken%d" % n, "Darken %d" % n, userdict("ODDensity", n)) for n in range(1, 6)]
    return [
        ("General", "InputSlot", "Paper Source", "PickOne", "AnySetup", 20, "Auto",
         [("Auto", "Auto Select", setpagedevice("/ManualFeed false /MediaPosition null"))] +
         [(k, t, slot_code(i)) for i, (k, t) in enumerate(TRAYS)]),
        ("General", "MediaType", "Paper Type", "PickOne", "AnySetup", 25, "SystemDefault",
         [(k, t, setpagedevice("/MediaType (%s)" % k)) for k, t in MEDIA_TYPES]),
        ("General", "MediaColor", "Paper Color", "PickOne", "AnySetup", 26, "PrinterDefaultColor",
         [(k, t, setpagedevice("/MediaColor (%s)" % k)) for k, t in MEDIA_COLORS]),
        ("General", "Duplex", "2-Sided Printing", "PickOne", "DocumentSetup", 40, "None",
         [("None", "Off", setpagedevice("/Duplex false /Tumble false")),
          ("DuplexNoTumble", "Long-Edge Binding", setpagedevice("/Duplex true /Tumble false")),
          ("DuplexTumble", "Short-Edge Binding", setpagedevice("/Duplex true /Tumble true"))]),
        ("General", "ODFeedEdge", "Paper Feed Edge", "PickOne", "AnySetup", 27, "LongEdge",
         [("LongEdge", "Long Edge First", userdict("ODFeedEdge", 1)),
          ("ShortEdge", "Short Edge First", userdict("ODFeedEdge", 2))]),
        ("Finishing", "OutputBin", "Output Tray", "PickOne", "AnySetup", 50, "Auto",
         [("Auto", "Auto Select", setpagedevice("/OutputType (Auto)")),
          ("Top", "Top Tray", setpagedevice("/OutputType (Top)")),
          ("Side", "Side Tray", setpagedevice("/OutputType (Side)")),
          ("Stacker", "Finisher Stacker", setpagedevice("/OutputType (Stacker)")),
          ("Booklet", "Booklet Tray", setpagedevice("/OutputType (Booklet)"))]),
        ("Finishing", "Jog", "Offset Stacking", "PickOne", "AnySetup", 51, "None",
         [("None", "Off", setpagedevice("/Jog 0")), ("EndOfSet", "Offset Each Set", setpagedevice("/Jog 3"))]),
        ("Finishing", "StapleLocation", "Staple", "PickOne", "AnySetup", 52, "None",
         [("None", "Off", userdict("ODStaple", 0)),
          ("SinglePortrait", "1 Staple", userdict("ODStaple", 1)),
          ("DualLandscape", "2 Staples", userdict("ODStaple", 2)),
          ("MultipleStaples", "Saddle Staples", userdict("ODStaple", 3))]),
        ("Finishing", "ODPunch", "Hole Punch", "PickOne", "AnySetup", 53, "None",
         [("None", "Off", userdict("ODPunch", 0)),
          ("2HolePunch", "2 Holes", userdict("ODPunch", 2)),
          ("3HolePunch", "3 Holes", userdict("ODPunch", 3)),
          ("4HolePunch", "4 Holes", userdict("ODPunch", 4))]),
        ("Finishing", "ODFold", "Fold", "PickOne", "AnySetup", 54, "None",
         [("None", "Off", userdict("ODFold", 0)),
          ("C", "C-Fold", userdict("ODFold", 1)),
          ("Z", "Z-Fold", userdict("ODFold", 2)),
          ("BiFold", "Bi-Fold", userdict("ODFold", 3)),
          ("BiFoldStaple", "Bi-Fold and Staple", userdict("ODFold", 4))]),
        ("Finishing", "ODOutputOption", "Reverse Output Order", "Boolean", "AnySetup", 55, "False",
         [("False", "Off", userdict("ODReverse", "false")), ("True", "On", userdict("ODReverse", "true"))]),
        ("Finishing", "ODFrontCoverSheet", "Front Cover", "PickOne", "AnySetup", 56, "Auto", cover_choices()),
        ("Finishing", "ODBackCoverSheet", "Back Cover", "PickOne", "AnySetup", 57, "Auto",
         [(k, t, c.replace("ODCoverTray", "ODBackCoverTray")) for k, t, c in cover_choices()]),
        ("Finishing", "ODSlipSheetPrint", "Transparency Separators", "PickOne", "AnySetup", 58, "None",
         [("None", "Off", userdict("ODSlipSheet", 0)), ("Blank", "Blank", userdict("ODSlipSheet", 1)),
          ("Printed", "Printed", userdict("ODSlipSheet", 2))]),
        ("Finishing", "ODSlipSheetSource", "Separator Source", "PickOne", "AnySetup", 59, "Tray1",
         [(k, t, userdict("ODSlipSheetTray", i + 1)) for i, (k, t) in enumerate(TRAYS)]),
        ("Finishing", "ODSlipSheetType", "Separator Paper Type", "PickOne", "AnySetup", 60, "Standard",
         [(k, t, userdict("ODSlipSheetType", "(%s)" % k)) for k, t in MEDIA_TYPES[1:6]]),
        ("Finishing", "JCLBanner", "Banner Page", "Boolean", "JCLSetup", 10, "False",
         [("False", "Off", pjl("JOBATTR", '"@BANR=OFF"')), ("True", "On", pjl("JOBATTR", '"@BANR=ON"'))]),
        ("Quality", "Resolution", "Resolution", "PickOne", "DocumentSetup", 30, "600x600dpi",
         [("600x600dpi", "600 dpi", setpagedevice("/HWResolution [600 600]")),
          ("1200x1200dpi", "1200 dpi", setpagedevice("/HWResolution [1200 1200]"))]),
        ("Quality", "JCLPrintQuality", "Print Quality", "PickOne", "JCLSetup", 11, "Standard",
         [("Standard", "Standard", pjl("PRINTQUALITY", "STANDARD")),
          ("Enhanced", "Enhanced", pjl("PRINTQUALITY", "ENHANCED")),
          ("HighQuality", "High Quality", pjl("PRINTQUALITY", "HIGHQUALITY")),
          ("TonerSaver", "Toner Saver", pjl("PRINTQUALITY", "TONERSAVER"))]),
        ("Quality", "ODEconomode", "Draft Mode", "PickOne", "AnySetup", 31, "None",
         [("None", "Off", userdict("ODDraft", "false")), ("Draft", "On", userdict("ODDraft", "true"))]),
        ("Quality", "ODImageQuality", "Lighten/Darken", "PickOne", "AnySetup", 32, "Normal",
         lighten + [("Normal", "Normal", userdict("ODDensity", 0))] + darken),
        ("Color", "ODColorMode", "Color Mode", "PickOne", "DocumentSetup", 35, "Color",
         [("Color", "Color", setpagedevice("/ProcessColorModel /DeviceCMYK")),
          ("Grayscale", "Grayscale", setpagedevice("/ProcessColorModel /DeviceGray"))]),
        ("Color", "ODKGrayline", "Black Text and Lines", "PickOne", "AnySetup", 36, "PrinterDefault",
         [("PrinterDefault", "Printer Default", userdict("ODGrayLine", 0)),
          ("Automatic", "Automatic", userdict("ODGrayLine", 1)),
          ("PureBlack", "Pure Black", userdict("ODGrayLine", 2)),
          ("Composite", "Composite Black", userdict("ODGrayLine", 3))]),
        ("Color", "JCLTrueGrayGraphics", "True Gray Graphics", "Boolean", "JCLSetup", 12, "False",
         [("False", "Off", pjl("TRUEGRAYGRAPHICS", "OFF")), ("True", "On", pjl("TRUEGRAYGRAPHICS", "ON"))]),
        ("Color", "JCLTrueGrayImages", "True Gray Images", "Boolean", "JCLSetup", 13, "False",
         [("False", "Off", pjl("TRUEGRAYIMAGES", "OFF")), ("True", "On", pjl("TRUEGRAYIMAGES", "ON"))]),
        ("Color", "JCLRGBColorSpace", "RGB Source", "PickOne", "JCLSetup", 14, "sRGB",
         [("OndakRGB", "Ondak RGB", pjl("RGBSOURCE", "ONDAKRGB")), ("sRGB", "sRGB", pjl("RGBSOURCE", "SRGB")),
          ("AppleRGB", "Apple RGB", pjl("RGBSOURCE", "APPLERGB")),
          ("AdobeRGB", "Adobe RGB (1998)", pjl("RGBSOURCE", "ADOBERGB"))]),
        ("Color", "JCLCMYKColorSpace", "CMYK Simulation", "PickOne", "JCLSetup", 15, "SWOP",
         [("SNAP", "SNAP", pjl("CMYKSOURCE", "SNAP")), ("SWOP", "SWOP", pjl("CMYKSOURCE", "SWOP")),
          ("EuroScale", "Euroscale", pjl("CMYKSOURCE", "EURO")),
          ("Commercial", "Commercial Press", pjl("CMYKSOURCE", "COMMERCIAL")),
          ("JapanColor", "Japan Color", pjl("CMYKSOURCE", "JAPAN"))]),
        ("Color", "JCLColorCorrection", "Color Correction", "PickOne", "JCLSetup", 16, "Auto",
         [("Auto", "Automatic", pjl("COLORCORRECTION", "AUTO")), ("sRGB", "sRGB", pjl("COLORCORRECTION", "SRGB")),
          ("BlackWhite", "Black and White", pjl("COLORCORRECTION", "BW")),
          ("PressMatch", "Press Match", pjl("COLORCORRECTION", "PRESS")),
          ("None", "None", pjl("COLORCORRECTION", "NONE")),
          ("Standard", "Standard", pjl("COLORCORRECTION", "STANDARD"))]),
    ]


# Installable options: keyword, text, choices (keyword, text).
def installable_options():
    yes_no = [("True", "Installed"), ("False", "Not Installed")]
    return [
        ("OptionalTrays", "Paper Trays", [("OneTray", "1 Tray"), ("TwoTrays", "2 Trays"), ("FourTrays", "4 Trays")]),
        ("Option2", "Stapling Finisher", yes_no),
        ("Option3", "Duplex Unit", yes_no),
        ("Option4", "Hole Punch Unit", yes_no),
        ("Option5", "Fax Card", yes_no),
        ("Option8", "Hard Disk (Job Storage)", yes_no),
        ("Option9", "Post-Print Inserter (Tray 6)", yes_no),
        ("Option10", "Folding Unit", yes_no),
    ]


INSTALLED_DEFAULTS = {"OptionalTrays": "TwoTrays", "Option2": "True", "Option3": "True", "Option4": "True",
                      "Option5": "True", "Option8": "True", "Option9": "False", "Option10": "False"}

# Pairs that cannot be used together; each is written in both directions.
CONSTRAINTS = [
    ("*OptionalTrays OneTray", "*InputSlot Tray2"), ("*OptionalTrays OneTray", "*InputSlot Tray3"),
    ("*OptionalTrays OneTray", "*InputSlot Tray4"), ("*OptionalTrays TwoTrays", "*InputSlot Tray3"),
    ("*OptionalTrays TwoTrays", "*InputSlot Tray4"),
    ("*Option2 False", "*StapleLocation"), ("*Option2 False", "*ODFold BiFoldStaple"),
    ("*Option3 False", "*Duplex"),
    ("*Option4 False", "*ODPunch"),
    ("*Option9 False", "*ODFrontCoverSheet Tray6"), ("*Option9 False", "*ODBackCoverSheet Tray6"),
    ("*Option10 False", "*ODFold"), ("*Option10 False", "*OutputBin Booklet"),
]
MEDIA_CONSTRAINTS = [
    ("*MediaType Transparency", "*Duplex"), ("*MediaType Labels", "*Duplex"),
    ("*MediaType Envelopes", "*Duplex"), ("*MediaType Transparency", "*StapleLocation"),
]

# ---- translations -------------------------------------------------------------
# Keys: an option keyword, or (option keyword, choice keyword), or a group.

FRENCH = {
    "General": "Général", "Finishing": "Finition", "Quality": "Qualité d'image", "Color": "Couleur",
    "InstallableOptions": "Options installables",
    "InputSlot": "Source papier", ("InputSlot", "Auto"): "Sélection automatique", ("InputSlot", "Tray1"): "Bac 1",
    ("InputSlot", "Tray2"): "Bac 2", ("InputSlot", "Tray3"): "Bac 3", ("InputSlot", "Tray4"): "Bac 4",
    ("InputSlot", "Bypass"): "Bac d'alimentation manuelle",
    "MediaType": "Type de papier", ("MediaType", "SystemDefault"): "Valeur par défaut de l'imprimante",
    ("MediaType", "Standard"): "Ordinaire", ("MediaType", "Recycled"): "Recyclé",
    ("MediaType", "Letterhead"): "Papier à en-tête", ("MediaType", "PrePrinted"): "Pré-imprimé",
    ("MediaType", "Punched"): "Perforé", ("MediaType", "Labels"): "Étiquettes",
    ("MediaType", "CardStock"): "Carte", ("MediaType", "LightGlossy"): "Glacé léger",
    ("MediaType", "HeavyGlossy"): "Glacé épais", ("MediaType", "TabStock"): "Intercalaires à onglets",
    "MediaColor": "Couleur du papier", ("MediaColor", "White"): "Blanc", ("MediaColor", "Ivory"): "Ivoire",
    ("MediaColor", "Blue"): "Bleu", ("MediaColor", "Green"): "Vert", ("MediaColor", "Yellow"): "Jaune",
    ("MediaColor", "Gray"): "Gris", ("MediaColor", "Red"): "Rouge",
    "Duplex": "Impression recto verso", ("Duplex", "None"): "Désactivée",
    ("Duplex", "DuplexNoTumble"): "Reliure côté long", ("Duplex", "DuplexTumble"): "Reliure côté court",
    "OutputBin": "Réceptacle", ("OutputBin", "Auto"): "Sélection automatique",
    ("OutputBin", "Top"): "Réceptacle supérieur", ("OutputBin", "Booklet"): "Réceptacle livret",
    "Jog": "Décalage", ("Jog", "None"): "Désactivé", ("Jog", "EndOfSet"): "Décaler chaque jeu",
    "StapleLocation": "Agrafage", ("StapleLocation", "None"): "Désactivé",
    ("StapleLocation", "SinglePortrait"): "1 agrafe", ("StapleLocation", "DualLandscape"): "2 agrafes",
    "ODPunch": "Perforation", ("ODPunch", "2HolePunch"): "2 trous", ("ODPunch", "3HolePunch"): "3 trous",
    "ODFold": "Pliage", ("ODFold", "C"): "Pli roulé", ("ODFold", "Z"): "Pli en Z",
    "JCLBanner": "Page de bannière", "ODImageQuality": "Éclaircir/Foncer",
    ("ODImageQuality", "Lighten5"): "Éclaircir 5", ("ODImageQuality", "Lighten1"): "Éclaircir 1",
    ("ODImageQuality", "Darken5"): "Foncer 5", ("ODImageQuality", "Normal"): "Normal",
    "JCLPrintQuality": "Qualité d'impression", ("JCLPrintQuality", "Enhanced"): "Améliorée",
    ("JCLPrintQuality", "HighQuality"): "Haute qualité", ("JCLPrintQuality", "TonerSaver"): "Économie de toner",
    "ODColorMode": "Mode couleur", ("ODColorMode", "Grayscale"): "Niveaux de gris",
    "JCLColorCorrection": "Correction des couleurs", ("JCLColorCorrection", "BlackWhite"): "Noir et blanc",
    "Option5": "Carte télécopie", ("Option5", "True"): "Installée", ("Option5", "False"): "Non installée",
    "Option8": "Disque dur (stockage des travaux)", ("Option8", "True"): "Installé",
    ("Option8", "False"): "Non installé", "Option10": "Module de pliage",
}

GERMAN = {
    "General": "Allgemein", "Finishing": "Endverarbeitung", "Quality": "Bildqualität", "Color": "Farbe",
    "InstallableOptions": "Installierbare Optionen",
    "InputSlot": "Papierzufuhr", ("InputSlot", "Auto"): "Automatische Auswahl",
    ("InputSlot", "Tray1"): "Fach 1", ("InputSlot", "Bypass"): "Mehrzweckzufuhr",
    "MediaType": "Papiersorte", ("MediaType", "Standard"): "Normalpapier", ("MediaType", "Recycled"): "Umweltpapier",
    ("MediaType", "Letterhead"): "Briefbogen", ("MediaType", "Labels"): "Etiketten",
    ("MediaType", "Transparency"): "Folie", ("MediaType", "Envelopes"): "Umschlag",
    "MediaColor": "Papierfarbe", ("MediaColor", "White"): "Weiß", ("MediaColor", "Gray"): "Grau",
    "Duplex": "Beidseitiger Druck", ("Duplex", "None"): "Aus",
    ("Duplex", "DuplexNoTumble"): "Bindung an der langen Kante",
    ("Duplex", "DuplexTumble"): "Bindung an der kurzen Kante",
    "OutputBin": "Ausgabefach", ("OutputBin", "Top"): "Oberes Fach", ("OutputBin", "Side"): "Seitliches Fach",
    "Jog": "Versetzte Ablage", ("Jog", "EndOfSet"): "Jeden Satz versetzen",
    "StapleLocation": "Heftung", ("StapleLocation", "SinglePortrait"): "1 Heftklammer",
    ("StapleLocation", "DualLandscape"): "2 Heftklammern", "ODPunch": "Lochung",
    ("ODPunch", "2HolePunch"): "2-fach Lochung", "ODFold": "Falzung", ("ODFold", "C"): "Wickelfalz",
    ("ODFold", "Z"): "Zickzackfalz", "ODImageQuality": "Heller/Dunkler",
    ("ODImageQuality", "Lighten5"): "Heller 5", ("ODImageQuality", "Darken5"): "Dunkler 5",
    "ODColorMode": "Farbmodus", ("ODColorMode", "Grayscale"): "Graustufen",
    "JCLPrintQuality": "Druckqualität", ("JCLPrintQuality", "TonerSaver"): "Tonersparmodus",
    "Option2": "Heftfinisher", ("Option2", "True"): "Installiert", ("Option2", "False"): "Nicht installiert",
    "Option5": "Faxkarte", "Option8": "Festplatte (Auftragsspeicher)", "Option10": "Falzeinheit",
    ("Option10", "True"): "Installiert", ("Option10", "False"): "Nicht installiert",
}

JAPANESE = {
    "General": "一般", "Finishing": "フィニッシング", "Quality": "画質", "Color": "カラー",
    "InstallableOptions": "オプション構成",
    "PageSize": "用紙サイズ", "InputSlot": "給紙トレイ", ("InputSlot", "Auto"): "自動選択",
    ("InputSlot", "Tray1"): "トレイ1", ("InputSlot", "Tray2"): "トレイ2", ("InputSlot", "Bypass"): "手差しトレイ",
    "MediaType": "用紙種類", ("MediaType", "SystemDefault"): "プリンタの設定",
    ("MediaType", "Standard"): "普通紙", ("MediaType", "Recycled"): "再生紙", ("MediaType", "Labels"): "ラベル紙",
    ("MediaType", "Transparency"): "OHPフィルム", ("MediaType", "Envelopes"): "封筒",
    "MediaColor": "用紙の色", ("MediaColor", "White"): "白",
    "Duplex": "両面印刷", ("Duplex", "None"): "しない", ("Duplex", "DuplexNoTumble"): "長辺とじ",
    ("Duplex", "DuplexTumble"): "短辺とじ",
    "OutputBin": "排紙トレイ", ("OutputBin", "Auto"): "自動選択",
    "Jog": "オフセット排紙", ("Jog", "None"): "しない", ("Jog", "EndOfSet"): "部単位",
    "StapleLocation": "ステープル", ("StapleLocation", "None"): "しない",
    ("StapleLocation", "SinglePortrait"): "1か所", ("StapleLocation", "DualLandscape"): "2か所",
    "ODPunch": "パンチ", ("ODPunch", "2HolePunch"): "2穴", "ODFold": "折り", ("ODFold", "Z"): "Z折り",
    "ODColorMode": "カラーモード", ("ODColorMode", "Color"): "カラー", ("ODColorMode", "Grayscale"): "白黒",
    "ODImageQuality": "濃度", ("ODImageQuality", "Normal"): "標準",
    "Option5": "ファクスカード", ("Option5", "True"): "装着", ("Option5", "False"): "未装着",
    "Option8": "ハードディスク", "Option10": "紙折りユニット",
}


def text_of(translations, key, default):
    return translations.get(key, default)


def ppd(variant):
    t = variant.get("translations", {})
    lines = []
    add = lines.append
    add('*PPD-Adobe: "4.3"')
    add("*%% %s PostScript printer description." % variant["model"])
    add("*% Written by the example generator of this folder; edit the model table there.")
    add('*FormatVersion: "4.3"')
    add('*FileVersion: "1.2"')
    add("*LanguageVersion: %s" % variant.get("language", "English"))
    if variant.get("encoding"):
        add("*LanguageEncoding: %s" % variant["encoding"])
    add('*PCFileName: "%s"' % variant["pcfile"])
    add('*Manufacturer: "%s"' % variant.get("manufacturer", "Ondak"))
    add('*Product: "(%s)"' % variant["model"])
    add('*ModelName: "%s"' % variant["model"])
    add('*ShortNickName: "%s"' % variant["model"])
    add('*NickName: "%s PS%s"' % (variant["model"], variant.get("nick", "")))
    add('*PSVersion: "(3018.102) 0"')
    add('*LanguageLevel: "3"')
    add("*ColorDevice: True")
    add("*DefaultColorSpace: CMYK")
    add("*FileSystem: True")
    add('*Throughput: "40"')
    add("*TTRasterizer: Type42")
    add('*1284DeviceID: "MFG:%s;MDL:%s;CMD:PJL,PS;"' % (variant.get("manufacturer", "Ondak"), variant["model"]))
    add("*Protocols: PJL TBCP")
    add("")
    add('*JCLBegin: "<1B>%-12345X@PJL JOB<0A>"')
    add('*JCLToPSInterpreter: "@PJL ENTER LANGUAGE = POSTSCRIPT<0A>"')
    add('*JCLEnd: "<1B>%-12345X@PJL EOJ<0A>"')
    if variant.get("manufacturer", "Ondak") == "Ondak":
        # The printing stage writes the job header and per-page code of the
        # print settings after CUPS's own filters (README: the printing stage).
        add('*cupsFilter2: "application/vnd.cups-postscript application/vnd.ondak-postscript 0 ondak-stage"')
    add("")
    add("*HWMargins: %d %d %d %d" % (MARGIN, MARGIN, MARGIN, MARGIN))
    add("*VariablePaperSize: True")
    max_w, max_l = variant.get("custom_max", (907, 1368))
    min_w, min_l = variant.get("custom_min", (252, 360))
    add('*MaxMediaWidth: "%d"' % max_w)
    add('*MaxMediaHeight: "%d"' % max_l)
    add('*CustomPageSize True: "pop pop pop <</PageSize [ 5 -2 roll ] /ImagingBBox null>> setpagedevice"')
    add("*End")
    add("*ParamCustomPageSize Width: 1 points %d %d" % (min_w, max_w))
    add("*ParamCustomPageSize Height: 2 points %d %d" % (min_l, max_l))
    add("*ParamCustomPageSize WidthOffset: 3 points 0 0")
    add("*ParamCustomPageSize HeightOffset: 4 points 0 0")
    add("*ParamCustomPageSize Orientation: 5 int 0 3")
    add("")

    options = variant.get("options", model_options())
    installable = variant.get("installable", installable_options())
    defaults = dict(INSTALLED_DEFAULTS)
    defaults.update(variant.get("installed", {}))
    page_default = variant.get("page_default", "Letter")

    def group_line(name):
        add("*OpenGroup: %s/%s" % (name, text_of(t, name, {"General": "General", "Finishing": "Finishing",
                                                            "Quality": "Image Quality", "Color": "Color"}[name])))

    groups = []
    for o in options:
        if o[0] not in groups:
            groups.append(o[0])
    for group in groups:
        group_line(group)
        if group == "General":
            for keyword, text in (("PageSize", "Paper Size"), ("PageRegion", "Page Region")):
                add("*OpenUI *%s/%s: PickOne" % (keyword, text_of(t, keyword, text)))
                add("*OrderDependency: 10 AnySetup *%s" % keyword)
                add("*Default%s: %s" % (keyword, page_default))
                for name, ptext, w, l in PAGE_SIZES:
                    add('*%s %s/%s: "<</PageSize [%d %d] /ImagingBBox null>> setpagedevice"'
                        % (keyword, name, text_of(t, ("PageSize", name), ptext), w, l))
                add("*CloseUI: *%s" % keyword)
                add("")
        for g, keyword, text, ui, section, order, default, choices in options:
            if g != group:
                continue
            jcl = section == "JCLSetup"
            add("*%sOpenUI *%s/%s: %s" % ("JCL" if jcl else "", keyword, text_of(t, keyword, text), ui))
            add("*OrderDependency: %d %s *%s" % (order, section, keyword))
            add("*Default%s: %s" % (keyword, default))
            for choice, ctext, code in choices:
                add('*%s %s/%s: "%s"' % (keyword, choice, text_of(t, (keyword, choice), ctext), code))
            add("*%sCloseUI: *%s" % ("JCL" if jcl else "", keyword))
            add("")
        add("*CloseGroup: %s" % group)
        add("")

    if installable:
        add("*OpenGroup: InstallableOptions/%s" % text_of(t, "InstallableOptions", "Installable Options"))
        for keyword, text, choices in installable:
            ui = "Boolean" if [c for c, _ in choices] == ["True", "False"] else "PickOne"
            add("*OpenUI *%s/%s: %s" % (keyword, text_of(t, keyword, text), ui))
            add("*Default%s: %s" % (keyword, defaults[keyword]))
            for choice, ctext in choices:
                add('*%s %s/%s: ""' % (keyword, choice, text_of(t, (keyword, choice), ctext)))
            add("*CloseUI: *%s" % keyword)
        add("*CloseGroup: InstallableOptions")
        add("")

    present = {o[1] for o in options} | {i[0] for i in installable}
    add("*% Combinations the printer cannot do.")
    for a, b in variant.get("constraints", CONSTRAINTS + MEDIA_CONSTRAINTS) + variant.get("extra_constraints", []):
        if a.split()[0][1:] in present and b.split()[0][1:] in present:
            add("*UIConstraints: %s %s" % (a, b))
            add("*UIConstraints: %s %s" % (b, a))
    add("")

    add("*DefaultImageableArea: %s" % page_default)
    for name, _, w, l in PAGE_SIZES:
        add('*ImageableArea %s: "%d %d %d %d"' % (name, MARGIN, MARGIN, w - MARGIN, l - MARGIN))
    add("*DefaultPaperDimension: %s" % page_default)
    for name, _, w, l in PAGE_SIZES:
        add('*PaperDimension %s: "%d %d"' % (name, w, l))
    add("")
    add("*DefaultFont: Courier")
    for font in ("Courier", "Courier-Bold", "Courier-BoldOblique", "Courier-Oblique", "Helvetica",
                 "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Symbol", "Times-Bold",
                 "Times-BoldItalic", "Times-Italic", "Times-Roman"):
        add('*Font %s: %s "(001.004)" Standard ROM' % (font, "Special" if font == "Symbol" else "Standard"))
    add("*% End of " + variant["file"])
    return "\n".join(lines) + "\n"


def other_maker_options():
    keep = {"InputSlot", "MediaType", "Duplex", "Resolution", "JCLPrintQuality"}
    return [o for o in model_options() if o[1] in keep]


def finisher_options():
    # The production finisher adds a universal punch and a half-sheet Z-fold.
    extra = {"ODPunch": ("HolePunch", "Universal Punch", userdict("ODPunch", 1)),
             "ODFold": ("ZFoldHalfSheet", "Z-Fold Half Sheet", userdict("ODFold", 5))}
    options = []
    for o in model_options():
        if o[1] in extra:
            o = o[:7] + (o[7][:1] + [extra[o[1]]] + o[7][1:],)
        options.append(o)
    return options


def finisher_installable():
    # The punch kit says which punch the finisher carries, in place of the
    # plain hole punch unit of the other models.
    yes_no = [("True", "Installed"), ("False", "Not Installed")]
    return [o for o in installable_options() if o[0] != "Option4"] + [
        ("Option11", "Booklet Finisher", yes_no),
        ("Option12", "Punch Kit", [("TwoThree", "2/3 Holes"), ("Four", "4 Holes"), ("Universal", "Universal Punch")]),
        ("Option13", "Half-Sheet Z-Fold", yes_no),
    ]


# What the booklet finisher, the punch kit and the half-sheet Z-fold allow.
FINISHER_CONSTRAINTS = [
    ("*Option11 False", "*StapleLocation MultipleStaples"), ("*Option11 False", "*ODFold BiFold"),
    ("*Option11 False", "*ODFold BiFoldStaple"),
    ("*Option12 TwoThree", "*ODPunch 4HolePunch"), ("*Option12 TwoThree", "*ODPunch HolePunch"),
    ("*Option12 Four", "*ODPunch 2HolePunch"), ("*Option12 Four", "*ODPunch 3HolePunch"),
    ("*Option12 Four", "*ODPunch HolePunch"),
    ("*Option12 Universal", "*ODPunch 2HolePunch"), ("*Option12 Universal", "*ODPunch 3HolePunch"),
    ("*Option12 Universal", "*ODPunch 4HolePunch"),
    ("*Option13 False", "*ODFold ZFoldHalfSheet"),
]


VARIANTS = [
    {"file": "ondak-c4050-mfp.ppd", "model": "Ondak C4050 MFP", "pcfile": "ODC4050.PPD", "encoding": "ISOLatin1",
     "codec": "latin-1"},
    {"file": "ondak-c4050-mfp-basic.ppd", "model": "Ondak C4050 MFP", "pcfile": "ODC4050B.PPD",
     "encoding": "ISOLatin1", "codec": "latin-1", "nick": " (no fax, no hard disk)",
     "installed": {"Option5": "False", "Option8": "False", "Option2": "False", "Option10": "True"}},
    # The same printer with the booklet finisher, a punch kit and every fold
    # installed: what a feature table with finishing rows offers in full.
    {"file": "ondak-c4050-mfp-finisher.ppd", "model": "Ondak C4050 MFP", "pcfile": "ODC4050P.PPD",
     "encoding": "ISOLatin1", "codec": "latin-1", "nick": " (booklet finisher)", "options": finisher_options(),
     "installable": finisher_installable(), "extra_constraints": FINISHER_CONSTRAINTS,
     "installed": {"Option10": "True", "Option11": "True", "Option12": "TwoThree", "Option13": "True"}},
    {"file": "ondak-c4050-mfp-fr.ppd", "model": "Ondak C4050 MFP", "pcfile": "ODC4050F.PPD",
     "language": "French", "encoding": "ISOLatin1", "codec": "latin-1", "translations": FRENCH,
     "page_default": "A4"},
    {"file": "ondak-c4050-mfp-de.ppd", "model": "Ondak C4050 MFP", "pcfile": "ODC4050D.PPD",
     "language": "German", "encoding": "UTF8", "codec": "utf-8", "translations": GERMAN, "page_default": "A4"},
    {"file": "ondak-c4050-mfp-ja.ppd", "model": "Ondak C4050 MFP", "pcfile": "ODC4050J.PPD",
     "language": "Japanese", "encoding": "JIS83-RKSJ", "codec": "shift_jis", "translations": JAPANESE,
     "page_default": "A4"},
    # An older description made without an encoding declaration; its few
    # accented texts are Mac OS Roman bytes.
    {"file": "ondak-c2030-noencoding.ppd", "model": "Ondak C2030", "pcfile": "ODC2030.PPD", "codec": "mac-roman",
     "translations": {("MediaColor", "Ivory"): "Ivory (Crème)", ("MediaType", "Letterhead"): "Letterhead (En-tête)"},
     "custom_max": (842, 1224), "custom_min": (288, 432)},
    # A desktop model without installable options.
    {"file": "ondak-c1010-noinstallable.ppd", "model": "Ondak C1010", "pcfile": "ODC1010.PPD",
     "encoding": "ISOLatin1", "codec": "latin-1", "installable": [], "constraints": MEDIA_CONSTRAINTS},
    {"file": "quillmark-ql2600.ppd", "model": "Quillmark QL-2600", "manufacturer": "Quillmark",
     "pcfile": "QL2600.PPD", "encoding": "ISOLatin1", "codec": "latin-1", "options": other_maker_options(),
     "installable": [("Option3", "Duplex Unit", [("True", "Installed"), ("False", "Not Installed")])]},
]


def main():
    for variant in VARIANTS:
        data = ppd(variant).encode(variant["codec"])
        with open(os.path.join(HERE, variant["file"]), "wb") as f:
            f.write(data)
        print("wrote", variant["file"])


if __name__ == "__main__":
    main()
