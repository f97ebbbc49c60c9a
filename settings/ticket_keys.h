#pragma once

// Every key the system reads or writes in a print ticket, declared once.
// Code elsewhere names these constants, never the strings.

// ---- the platform's own keys -------------------------------------------------
inline constexpr const char* kPMDuplexingKey = "com.apple.print.PrintSettings.PMDuplexing";
inline constexpr const char* kPMLayoutNUpKey = "com.apple.print.PrintSettings.PMLayoutNUp";
inline constexpr const char* kPMOrientationKey = "com.apple.print.PageFormat.PMOrientation";
inline constexpr const char* kPMPaperRectKey = "com.apple.print.PaperInfo.PMUnadjustedPaperRect";
inline constexpr const char* kPMPaperNameKey = "com.apple.print.PaperInfo.PMPaperName";
inline constexpr const char* kPMMakeAndModelNameKey = "com.apple.print.PrinterInfo.PMMakeAndModelName";
// Copies and pages, layout: what the dialog's own panes write.
inline constexpr const char* kPMCopiesKey = "com.apple.print.PrintSettings.PMCopies";
inline constexpr const char* kPMCopyCollateKey = "com.apple.print.PrintSettings.PMCopyCollate";
inline constexpr const char* kPMFirstPageKey = "com.apple.print.PrintSettings.PMFirstPage";
inline constexpr const char* kPMLastPageKey = "com.apple.print.PrintSettings.PMLastPage";
inline constexpr const char* kPMLayoutRowsKey = "com.apple.print.PrintSettings.PMLayoutRows";
inline constexpr const char* kPMLayoutColumnsKey = "com.apple.print.PrintSettings.PMLayoutColumns";
inline constexpr const char* kPMBorderKey = "com.apple.print.PrintSettings.PMBorder";
inline constexpr const char* kPMBorderTypeKey = "com.apple.print.PrintSettings.PMBorderType";
// The page format and its paper information sub-ticket.
inline constexpr const char* kPMScalingKey = "com.apple.print.PageFormat.PMScaling";
inline constexpr const char* kPMPageRectKey = "com.apple.print.PaperInfo.PMUnadjustedPageRect";

// ---- client identifiers ------------------------------------------------------
/// The platform's own items, written by the dialog's standard panes.
inline constexpr const char* kPlatformClient = "com.apple.printingmanager";
/// Most items are written under this client.
inline constexpr const char* kPrintingManagerClient = "com.ondak.printingmanager";
/// The booklet's new-size flag, gutter and creep, the separators and the
/// shell's controller items go in under this one.
inline constexpr const char* kOndakShortClient = "O";

// ---- paper and output --------------------------------------------------------
inline constexpr const char* kJobLevelStockKey = "com.ondak.print.JobLevelStock";
inline constexpr const char* kPrintQualityKey = "com.ondak.print.FinishingOutputColor";
inline constexpr const char* kJobTypeKey = "com.ondak.print.JobType";
inline constexpr const char* kFaxOptionsKey = "com.ondak.print.FaxOptions";
inline constexpr const char* kFaxRecipientListKey = "com.ondak.print.FaxRecipientList";
inline constexpr const char* kSeparatorOptionKey = "com.ondak.print.SeparatorOption";
inline constexpr const char* kSeparatorColorKey = "com.ondak.print.SeparatorColor";

// ---- two-sided printing and finishing ----------------------------------------
inline constexpr const char* kFinishingDuplexKey = "com.ondak.print.FinishingDuplex";
inline constexpr const char* kFinishingOptionsKey = "com.ondak.print.FinishingOptions";
inline constexpr const char* kFinishingOffsetKey = "com.ondak.print.FinishingOffset";
inline constexpr const char* kOffsetEnableSubsetKey = "com.ondak.print.FinishingOffsetEnableSubset";
inline constexpr const char* kOffsetPagesPerSubsetKey = "com.ondak.print.FinishingOffsetPagesPerSubset";
inline constexpr const char* kSlipSheetKey = "com.ondak.print.FinishingSlipSheet";
inline constexpr const char* kBindValueKey = "com.ondak.print.FinishingBindValue";
inline constexpr const char* kFinishingCustomKey = "com.ondak.print.FinishingCustom";

// ---- booklet -----------------------------------------------------------------
inline constexpr const char* kBookletLayoutKey = "com.ondak.print.BookletLayout";
inline constexpr const char* kBookletDrawOutlinesKey = "com.ondak.print.BookletDrawOutlines";
inline constexpr const char* kBookletForceNewSizeKey = "com.ondak.print.BookletForceNewSize";
inline constexpr const char* kGutterKey = "com.ondak.print.Gutter";
inline constexpr const char* kCreepKey = "com.ondak.print.Creep";
/// The two-sided value the user had when booklet layout forced short edge;
/// present only while booklet layout holds it.
inline constexpr const char* kBookletPreviousDuplexKey = "com.ondak.print.BookletPreviousDuplex";
/// The job paper's size before booklet layout changed it (-1: it had none);
/// present only while booklet layout holds it.
inline constexpr const char* kBookletPreviousSizeKey = "com.ondak.print.BookletPreviousSize";

// ---- special pages -----------------------------------------------------------
inline constexpr const char* kSpecialPagesFrontCoverKey = "com.ondak.print.SpecialPages.FrontCover";
inline constexpr const char* kSpecialPagesBackCoverKey = "com.ondak.print.SpecialPages.BackCover";
inline constexpr const char* kSpecialPagesInsertListKey = "com.ondak.print.SpecialPages.InsertList";
inline constexpr const char* kSpecialPagesExceptionListKey = "com.ondak.print.SpecialPages.ExceptionList";

// ---- advanced ----------------------------------------------------------------
inline constexpr const char* kImageShiftOptionsPageKey = "com.ondak.print.ImageShiftOptionsPage";
inline constexpr const char* kBookletImageOrderKey = "com.ondak.print.AdvancedBookletLayoutOrderStr";
inline constexpr const char* kBannerPageKey = "com.ondak.print.BannerPage";
inline constexpr const char* kInvertImageKey = "com.ondak.print.InvertImageOptions";
inline constexpr const char* kPrintingOptimizationKey = "com.ondak.print.PrintingOptimization";
inline constexpr const char* kRotateBooklet180Key = "com.ondak.print.RotateBooklet180Degrees";

// ---- watermark ---------------------------------------------------------------
inline constexpr const char* kWatermarkKey = "com.ondak.print.watermark.Watermark";
inline constexpr const char* kWatermarkSubsetFontNameKey = "com.ondak.print.watermark.SubsetFontName";
/// Every font program of the watermark's line, in glyph order: an array of
/// dictionaries "SubsetFontName" (string), "FirstGlyph" and "GlyphCount"
/// (32-bit numbers). Its first entry is the program "SubsetFontName" names.
inline constexpr const char* kWatermarkSubsetFontsKey = "com.ondak.print.watermark.SubsetFonts";
inline constexpr const char* kWatermarkSubsetFontEntryNameKey = "SubsetFontName";
inline constexpr const char* kWatermarkSubsetFontEntryFirstGlyphKey = "FirstGlyph";
inline constexpr const char* kWatermarkSubsetFontEntryGlyphCountKey = "GlyphCount";
inline constexpr const char* kWatermarkOptionKey = "com.ondak.print.watermark.Option";
inline constexpr const char* kWatermarkFirstPageOnlyKey = "com.ondak.print.watermark.FirstPageOnly";

// ---- the shell's controller and client items ---------------------------------
inline constexpr const char* kOPIFOptionsKey = "com.ondak.print.OPIFOptions";
inline constexpr const char* kControllerFamilyKey = "com.ondak.print.ControllerInformation.ControllerFamily";
inline constexpr const char* kControllerVersionKey = "com.ondak.print.ControllerInformation.ControllerVersion";
inline constexpr const char* kClientUserNameKey = "com.ondak.print.ClientInformation.UserName";
inline constexpr const char* kClientComputerNameKey = "com.ondak.print.ClientInformation.ComputerName";
inline constexpr const char* kClientIPAddressKey = "com.ondak.print.ClientInformation.IPAddress";

// ---- accounting --------------------------------------------------------------
inline constexpr const char* kAccountingSystemKey = "com.ondak.Act.On";
inline constexpr const char* kAccountingTypeKey = "com.ondak.Act.AT";
inline constexpr const char* kAccountingUserIDKey = "com.ondak.Act.UID";
inline constexpr const char* kAccountingAccountIDKey = "com.ondak.Act.AID";
inline constexpr const char* kAccountingMaskUserKey = "com.ondak.Act.CU";
inline constexpr const char* kAccountingMaskAccountKey = "com.ondak.Act.CA";
inline constexpr const char* kAccountingEnterAtDeviceKey = "com.ondak.Act.EAD";
inline constexpr const char* kAccountingAuxiliaryKey = "com.ondak.Act.FDI";
inline constexpr const char* kAccountingPromptKey = "com.ondak.Act.Prm";

// ---- PPD keywords more than one place reads or writes --------------------------
inline constexpr const char* kPPDDuplex = "Duplex";
inline constexpr const char* kPPDFold = "ODFold";
inline constexpr const char* kPPDPageSize = "PageSize";
