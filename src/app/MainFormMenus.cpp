// The main window's commands and where they stand: the three menu bars and five tool bars, item by
// item, with captions, access keys, shortcuts and the check marks set at start. Every command is
// one action, named as the rest of the program addresses it; an action that stands in several
// places is the same object in each, so its check mark shows everywhere. A command whose work
// belongs to a part of the program that does not exist yet stands in its place, disabled.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>

#include <algorithm>

#include "annotations/FormDataCommands.h"
#include "app/MainForm.h"
#include "interaction/PointerMove.h"
#include "pages/PageObjectCommands.h"
#include "app/SettingsDialogs.h"
#include "platform/ModalHook.h"
#include "writer/CleanupCommands.h"
#include "render/PaintBox.h"

namespace vellumor {

namespace {

// One line per item: indentation (two blanks a level) gives the nesting below the bar, then
// name | caption [| shortcut [| checked]]. "-" is a separator; "#" starts a comment line. An
// item followed by deeper items is a submenu; its name is the menu's.
constexpr const char* kBars = R"BARS(
bar ActionMainMenuBar1
  file1 | &File
    FileNewandemptyPDFfile1 | &New and empty PDF file | Ctrl+N
    FileOpen1 | &Open... | Ctrl+O
    Reopen1 | &Reopen
      Recentlyopenedfiles1 | &Recently opened files...
    SaveAction | Sa&ve | Ctrl+S
    FileSaveas1 | &Save as...
    Specialsaveasfunctions1 | Specia&l save as functions
      MarkAsPDFAcompilantBtn | &Save as PDF/A-1b (can not check if file is 100% compilant)...
      -
      SaveandEmbedAllFontsBtn | Sav&e as PDF file and embed all TrueType Fonts...
      RemoveAllEmbeddedFontsBtn | &Remove all embedded fonts and unused objects and save as...
      -
      Action19 | Save as PD&F file and convert only pictures to CMYK colors...
      SaveasCMYKBtn | Save as &PDF file and convert everything to CMYK colors...
      SaveCMYKEmbeddedFontsBtn | Save as P&DF file with CMYK colors and embed all TrueType Fonts...
      -
      SaveasImagePDFAction | S&ave PDF file and convert content into images...
      Action17 | Sa&ve PDF file and convert content into inverted images...
      SaveasPDFa | &Convert into images and save as PDF/A-1b compatible file...
    CloseBtn | &Close...
    -
    FileImportWordfile1 | &Import Word file...
    ImportTextAction | Impor&t text file...
    ImportPictures | I&mport pictures...
    Export1 | &Export
      ExportBtn | &Export as Word file...
      ExportWord2 | E&xport some pages as Word file...
      ExcelExportBtn | Ex&port as Excel/CSV file...
      FileExportastextfile1 | Exp&ort as text file...
      ExportInvisibleAction | Export a&s text file with invisible text objects...
      FileExportasbitmap1 | Expo&rt as picture...
      -
      ExportASEMF | Expor&t vector graphics as EMF file
      ExportAsSVGBtn | Export &vector graphics as SVG file
      ExportDXFAction | Export &as DXF file
    FlippagesBtn | Create &flip pages website...
    -
    FileReducefilesize1 | Remove unused ressources and o&bjects...
    -
    FilePrint1 | &Print... | Ctrl+P
    FilePrintAcrobat1 | Print (&Acrobat)...
    FilePagesetup2 | Pa&ge setup...
    PrinterSetupAction | Printer set&up...
    -
    FileSendasemailattachment1 | Sen&d as email attachment... | Ctrl+M
    -
    FileQuit1 | &Quit | Ctrl+Q
  myedit7 | &Edit
    EditUndogobacktothesavedstate1 | &Undo | Ctrl+Z
    -
    CutBtn | Cut | Ctrl+X
    EditCopy1 | &Copy | Ctrl+C
    EditPaste1 | &Paste | Ctrl+V
    PasteinBackBtn | Paste in bac&kground
    # Alt+V opens "&View": the command takes a free key.
    PasteInPlaceBtn | Paste a&nd select position | Ctrl+Alt+I
    -
    CopytoOtherFile | C&opy to other pdf file | Ctrl+Alt+C
    PasteFromOtherFile | Paste fro&m other pdf file | Ctrl+Alt+V
    PasteOtherSelect | Paste f&rom other pdf file and select position | Shift+Alt+V
    PasteTextClipAction | Paste text from the clipboard and select position... | Ctrl+Shift+Alt+V
    -
    CopyTextAction | Copy the te&xt to the clipboard | Ctrl+Shift+Alt+C
    CopyPageasPictureBtn | Copy t&he page as picture to the clipboard | Ctrl+Shift+C
    CopyasBitmapBtn | Cop&y a part of the page as picture...
    PastePictureFromClipboard | Paste picture &from other program | Ctrl+Shift+V
    -
    EditDelete1 | &Delete
    DeleteallexceptSelected | Delete all o&bjects except selected objects | Ctrl+Del
    -
    EditSelectall1 | &Select all | Ctrl+A
    EditSelectnothing1 | S&elect nothing | Ctrl+0
    EditTextsBtn | Ed&it text...
    EditBtn | Edi&t content (page source code)...
    -
    Search1 | Se&arch
      SearchConnectObjetsAction | Search (&try to connect text objects).... | Ctrl+F
      SearchAgainConnectAction | Search a&gain (try to connect text objects).... | F3
      SearchInAllFilesAction | Search &in all files of a folder...
      -
      EditSearchwithineachtextobject1 | &Search (within each text object)
      Searchagain | S&earch again
      -
      SearchAndReplaceflowingtext | Sear&ch and replace (try to connect text objects)... | Ctrl+R
      EditSearchandReplacewithineachtextobject1 | Se&arch and Replace (within each text object) | Ctrl+Shift+R
      EditSearchandReplacewithinsourcecodeofallpages1 | Sea&rch and Replace (within source code of all pages)
      SearchandReplaceWithinFolder | Search a&nd replace within all files in a given folder...
      SearchandRepinFormFieldsAction | Searc&h and Replace in form fields and comments...
      ReplacePricesAction | Re&place prices...
    -
    EditHighlightkeywords2 | Hi&ghlight keywords...
    EditDeleteallhighlightannotations1 | De&lete all new highlight annotations
  view1 | &View
    vektorcheck | &Show vector graphics |  | checked
    LowVectorQualCheck | Low vector graphics &quality (faster)
    colorscheck | &Interpret colors |  | checked
    EmbFontCheck | &Embedded fonts (slower) |  | checked
    ViewShowpictures1 | S&how pictures | Ctrl+Alt+B | checked
    ShowTransparentCheck | Show &transparency |  | checked
    ShowShadingCheck | Show shadin&gs (slower) |  | checked
    ShowInvisibleTextCheck | Show invisible te&xt objects
    streifenbilder | Show image stripes thic&ker (not for GDI plus)
    DonotUseGDIPlusCheck | Do not use GDI plus to draw pictures |  | checked
    ShowVertexesCheck | Show vertex points for vector ob&jects |  | checked
    CalcFormCheck | &Calculate form fields |  | checked
    DrawOnlyTextinEditModeCheck | Draw onl&y text when edit text  (faster)
    -
    ViewRotateview901 | &Rotate view -90°
    ViewRotateview902 | R&otate view +90°
    Action18 | Show screen magnifier
    -
    Rulers1 | R&ulers
    ShowNetWorkCheck | Show &Network Neighbourhood  |  | checked
    DonotFillonStartUp | &Do not fill file browser tree on startup
    ShowSplash | Show s&plash screen |  | checked
    ShowErrorMessagesCheck | Show error &message window
    SaveSpaceCheck | Sm&all icons
    NoIconsInMainMenu | No icons in main menu and &for tab sheets
    ShowStatusBarCheck | Show status &bar |  | checked
    ShowtoolMenuCheck | Show too&l menu |  | checked
    ShowToolBar | Show tool bar |  | checked
    ShowPagePreviewinPages | Show page pre&view in tabsheet pages |  | checked
    ShowQuorvelPanel | Sho&w Quorvel panel
  page3 | &Page
    Crop1 | &Crop...
      PageCrop1 | &Crop...
      CropAllpagesAction | C&rop all pages...
      CropOddBtn | Cr&op odd pages...
      CropEvenBtn | Cro&p even pages...
    RemoveWhiteMarginsAction | Remo&ve white margins...
    EditCropBox | Edit crop bo&x...
    PageRemovecropbox1 | R&emove crop box
    -
    PageRotate1 | R&otate...
    FineRotation | &Fine rotation (draw line)
    PageScale1 | &Scale...
    PageMove1 | &Move...
    PageChangeSizebtn | C&hange size...
    DelPageBtn | &Delete
    SetPageBackground | Set &background color...
    ShowDifferenceBtn | Sho&w difference between text layer and graphic layer in a scanned file (OCR correction)...
    -
    PageScannewpage1 | Sc&an new page and add to the end of the file...
    ScanandInsert | Scan and &insert new page before actual page...
    PageSelectScanner1 | Selec&t scanner...
    -
    Addpagesattheend1 | Add pa&ges at the end of the file
      AddPagesBtn | &Add pages (select pdf files or complete folders with pdf files)...
      AddPagesOnlyFilesBtn | A&dd pages (select pdf files, order of the files may be mixed)...
      AddOnlySomePages | Add &only some pages of a pdf file...
      PagesAddnewandemptypage1 | Add &new and empty page
      AddaNumberOfNewPagesBtn | Add a n&umber of new and empty pages...
    Insertpagesbefore1 | Insert pages before act&ual page
      InsertPages | &Insert pages from other pdf file...
      InsertOnlySomePages | In&sert only some pages from other pdf file...
      InsertNewPage | I&nsert new and empty page
      InsertANumberofnewpagesBtn | Ins&ert a number of new and empty pages...
    -
    PagesAddpagenumbersheadersfootersonselectedpages2 | Add &page numbers (headers/footers) on selected pages...
    PageMoretoolsjumptotabsheetpages1 | More tools (&jump to tabsheet "pages")...
  myselection1 | &Selection
    BringSelectedToTop | &Bring to the top (remove clipping path)
    BringSelectedToBack | B&ring to the back (behind the text)
    RotateAction | R&otate...
    MirrorSelectedAction | &Mirror
    FlipSelected | F&lip
    SkewSelectedObjects | S&kew
    PositionAction | &Position...
    MoveSelectedObjects | Mo&ve...
    ScaleSelectionAction | Scale...
    ChangeFontforObjects | &Font... | Ctrl+1
    -
    EditDelete1 | &Delete
    EditSelectall1 | &Select all | Ctrl+A
    EditSelectnothing1 | S&elect nothing | Ctrl+0
    SelectLineColorBtn | Sele&ct objects with actual line color.... 
    SelectFillColorBtn | Selec&t objects with actual fill color...
    Align1 | &Align
      AlignObjectsLeft | &Align to the left | Ctrl+Alt+1
      Alignhorizontalcenters | Al&ign horizontal centers | Ctrl+Alt+2
      AlignObjectsRight | Ali&gn to the right | Ctrl+Alt+3
      AlignObjectsTop | Alig&n to the top | Ctrl+Alt+4
      Alignverticalcenters | Align &vertical centers | Ctrl+Alt+5
      AlignObjectsBottom | Align &to the bottom | Ctrl+Alt+6
      MakeSameHeightAction | Ma&ke same height | Ctrl+Alt+7
      MakeSameWidthAction | Mak&e same width | Ctrl+Alt+8
      MakeSameSizeAction | Make same si&ze | Ctrl+Alt+9
      EqualverticalSpacesAction | E&qual vertical spaces | Ctrl+Alt+0
      EqualHorizontalSpacesAction | Eq&ual horizontal spaces | Ctrl+Shift+Alt+0
  color1 | &Color
    ConvertToCMYK | &Convert text and graphic objects to CMYK colors
    ConvertToRGB | C&onvert text and graphic objects to RGB colors
    Action2 | Co&nvert text and graphic objects to grayscale colors
    ConvertToBlackWhite | Con&vert text and graphic objects to black/white colors
    SeparateBtn | &Separate to cyan, magenta, yellow and black...
    SetForeGroundBtn | S&et font color of all text to foreground color
    -
    SaveasCMYKBtn | S&ave as PDF file and convert everything to CMYK colors...
  advanced1 | &Advanced
    RepaitFileAction | &Repair opened file (if you don't see all objects in Adobe Reader and get an error message)...
    Action12 | Repair wr&ong object stream lengths (if you can not open the file other readers)
    -
    ShowSpellErrorsCheck | Sho&w spell errors
    AddwordAction | Add word to word &list...
    RemovePageRotation | Remo&ve logical page rotation (to add pictures and text without rotation)
    AddPrintMarksCheck | &Add print marks
    AddCropMarginAction | A&dd additional crop margin...
    CenterAllAction | Cen&ter content of all pages...
    InsertWebsite | I&nsert web site as picture... | Ctrl+Shift+Alt+W
    ChangeFontOfAllObjects | &Change font of all text objects...
    Action20 | &Make unvisible text visible...
    ConvertAllTextToVectorBtn | Convert all te&xt objects in vector objects...
    CountCharacterAction | Count characters...
    -
    Remove1 | R&emove
      RemoveText | &Remove all text objects
      Action9 | R&emove all annotions and form fields
      RemovePageActions | Re&move page open actions...
      RemoveShadingAction | Rem&ove all shading objects on this page
    Batchconversion1 | &Batch conversion
      SearchandReplaceWithinFolder | &Search and replace within all files in a given folder...
      SearchRepPictureBtn | S&earch and replace a picture within all files in a given folder...
      SigilaneAction | &Add text and pictures to multiple pdf files...
    -
    AddLetterPaperBtn | Add pdf file to t&he background as letter paper...
    AddPicToBackAction | Add picture to the bac&kground...
    -
    FontListAction | &Fonts...
    LayerBtn | La&yer...
    EmbeddedAction | Embedded f&iles...
    JavaScriptAction | &JavaScript...
    -
    ShowMemPicBtn | Set compression method for pict&ures...
    Compress1 | Compre&ss
      ShrinkPDF | &Compress pictures to shrink PDF...
      Action13 | Remove &invalid pictures
      AnalysePDFBtn | &Remove all unused objects and save pdf file as...
      FileReducefilesize1 | R&emove unused ressources and objects...
  MenuItem1 | &Options
    Resetconfiguration1 | &Reset configuration
      DeleteConfigBtn | &Delete configuration file veloptions.dat (with the program settings) and close the program
      DelStampsBtn | D&elete configuration file velstamps.dat (with the saved stamps) and close the program
    SetJPEGQuality | Set &JPEG compression quality...
    -
    menustyle1 | St&yle of the user interface
      Windows1 | &Windows |  | checked
      Amakrits1 | &Amakrits
      AmethystKamri1 | A&methyst Kamri
      AquaGraphite1 | A&qua Graphite
      AquaLightSlate1 | Aq&ua Light Slate
      Auric1 | Au&ric
      Carbon1 | &Carbon
      CharcoalDarkSlate1 | C&harcoal Dark Slate
      CobaltXEMedia1 | C&obalt XEMedia
      CyanDusk1 | C&yan Dusk
      CyanNight1 | Cya&n Night
      EmeraldLightSlate1 | &Emerald Light Slate
      GoldenGraphite1 | &Golden Graphite
      IcebergClassico1 | &Iceberg Classico
      LavenderClassico1 | &Lavender Classico
      MetroBlack1 | Me&tro Black
      MetroBlue1 | Metro &Blue
      MetroGreen1 | Metro Green
      SapphireKamri1 | &Sapphire Kamri
      SlateClassico1 | Slate Classico
      SmokeyQuartzKamri1 | Smo&key Quartz Kamri
      TurquoiseGray1 | Turquoise Gray
    Moreoptions1 | &More options
      AddArialCheck | &Add the font Arial when opening a pdf file |  | checked
      EmbedallnewfontsCheck | &Embed all new fonts
      UseCMYK | Use CM&YK colors instead of RGB colors for new objects
      ShowPageSizeDialogCheck | &Show page size dialog after adding a new and empty page
      OptionsAddauthornametocommentfields1 | A&dd author name to comment fields |  | checked
      ScanMultipleAtOnceCheck | S&can multiple images at once (TWAIN only) |  | checked
      ScanUsingWIAChecked | Sca&n using WIA instead of TWAIN interface if available |  | checked
      HintToDivideFormXobjects | As&k if form XObjects should be splitted |  | checked
      SplitGroupedXObjects | A&lso split grouped XObjects, even if transparency will be lost
      OnlyHoldOneCopyCheck | &Only hold objects of one page in memory
      CreateBackupCopyCheck | C&reate automatic backup copies in the subfolder __history when saveing |  | checked
      -
      AlwaysShrinkWhenExtract | S&hrink the PDF file automatically when extracting pages
      DonotShrinkWhenExtractChecked | Do not shr&ink the pdf file when extracting pages
      -
      SetupSubjectLineAction | Se&tup default email subject line
      StartUpFolderAction | Set&up start folder...
      SetDefaultZoomBtn | Set de&fault zoom...
    -
    OptionsSelectvectorobjectsonborderlines1 | &Select vector objects on border lines
    SelectiontypeSelectionneedstosurroundobject1 | S&election needs to surround object
    -
    selectallcheck | Se&lect all kind of objects |  | checked
    SelectTextCheck | Sele&ct only text objects
    SelectGraphicsCheck | Selec&t only graphic objects
    SelectPicturesCheck | Select &only pictures
    SelectTextandGraphics | Select te&xt and graphics
    SelectTextandPictures | Select text and p&ictures
    SelectGraphicsandPictures | Select &graphics and pictures
    SelectKommentsAction | Select o&nly annotations and form fields
    CanSelectClipCheck | Can select cli&pping paths
  language1 | &Language
    LanguageEnglish1 | &English (inch) |  | checked
    LanguageEnglish2 | E&nglish (mm)
    LanguageDeutsch1 | &Deutsch
    LanguageFrensh1 | &Français
    LanguageEspaol1 | E&spañol
    LanguageItaliano1 | &Italiano
    LanguageJapanese1 | 日本語(&X)
    Russisch1 | Русский
    LanguagePortugues | Por&tuguês
    Brazilian1 | Port&uguês brasileiro 
    LanguageNorsk1 | N&orsk
    LanguageSweden1 | S&venska
    LanguageCatalan1 | &Catalan
    LanguageNederlands1 | Nede&rlands
    LanguageFinnish1 | Finnis&h
    LanguageSerbisch1 | Sr&pski
    LanguageRomance1 | Ro&mana
    Polish1 | &Język polski
    LanguageTschechisch1 | Čes&ky
    LanguageChineseTraditional1 | 中文 繁體(&Y)
    Languagechinesevereinfacht | 中文(简体)(&Z)
    -
    LanguageTranslation1 | Tr&anslation...
  help1 | &Help
    HelpHelpfile1 | &Help file... | F1
    HelpTutorials2 | &Tutorials...
    -
    HelpGototheHomepage1 | &Go to the Quorvel Homepage
    HelpAbouttheprogram1 | &About the program...
bar ActionToolBar1
  FileNewandemptyPDFfile1 | &New and empty PDF file | Ctrl+N
  FileOpen1 | &Open... | Ctrl+O
  SaveAction | S&ave | Ctrl+S
  FileSaveas1 | &Save as...
  FilePrint1 | P&rint... | Ctrl+P
  EditUndogobacktothesavedstate1 | &Undo | Ctrl+Z
  -
  Action1 | &First page | Ctrl+Alt+F
  PreviousPageAction | &Previous page | Ctrl+Alt+P
bar ActionToolBar2
  NextPageAction | &Next page | Ctrl+Alt+N
  Action4 | &Last page | Ctrl+Alt+L
  -
  RotateLeft | &Rotate left
  RotateRight | R&otate right
  -
  Zoom100Procent | No zoom (&1:1) | Ctrl+Alt+D
  ZoomHeightBtn | &Zoom to page height | Ctrl+Alt+H
  ZoomWidthBtn | Zoo&m to page width | Ctrl+Alt+W
bar ActionMainMenuBar2
# The second menu line and the page list menu stand with the main menu: a top-level access key
# one of them repeats gets a free letter, else Qt would find two matches.
  annotations1 | A&nnotations
    Notiz1 | &Note
    FreierText1 | &Free text
    Stempel1 | &Stamp
    AnnotationsFormsFreehighlight1 | F&ree highlight
    RectFreeHiLight | Re&ctangular free highlight
    MarkerHilightAction | &Marker (hilight)
    AnnotationsFormsRectangle1 | R&ectangle
    AnnotationsFormsEllipse1 | E&llipse
    AnnotationsFormsLine1 | L&ine
    ArrowAction | Arr&ow
    PolyLineAction | Pol&yline
    PolygonAction | Poly&gon
    Revisioncloud | Re&vision cloud
    AnnotationsFormsPencil1 | &Pencil
    -
    CommentAddlinkannotation2 | &Add link annotation
    -
    Hervorheben1 | &Highlight | Ctrl+H
    Durchstreichen1 | S&trikeout | Ctrl+K
    Unterstreichen1 | &Underline | Ctrl+U
    TextBlockmode1 | &Block mode
  forms1 | For&ms
    AnnotationsFormsAddformfield1 | &Add form field
    AnnotationsFormsAddcheckbox1 | A&dd checkbox
    AddRadioButton | Add &radio button
    AddPushButton | Add pus&h button
    AnnotationsFormsAddlistbox1 | Add &listbox
    AnnotationsFormsAddcombobox1 | Add &combobox
    -
    AnnotationsFormsAlignallselectedfieldstotheleft1 | Al&ign all selected fields to the left
    AnnotationsFormsAlignallselectedfieldstothetop1 | Ali&gn all selected fields to the top
    AnnotationsFormsMakeheightofallselectedfieldsthesame1 | &Make height of all selected fields the same
    AnnotationsFormsMakespacebetweenallselectedfieldsthesame1 | Ma&ke space between all selected fields the same
    AnnotationsFormsSelectallfields1 | &Select all fields
    InvertSelection | Inv&ert selection
    AnnotationsFormsDuplicateselectedfields1 | D&uplicate selected fields
    CreateMultipleDupsAction | Create multiple duplicates...
    AnnotationsFormsRotateselectedfields90totheleft1 | R&otate content of selected fields 90° to the left
    AnnotationsFormsRotatefields90totheright1 | Ro&tate content of fields 90° to the right
    FormFieldPosition | &Position...
    RecreateAppearance | Recreate appearance o&f all form and comment fields
    ImportCSV | Import CS&V file and fill out form...
    ExportFormAsCSV | E&xport form fields as CSV file..
    PreDefinedSizeBtn | Predefined si&ze of form fields...
    -
    FormsOptions1 | Optio&ns
      AnnotationsFormsClickchangesorderofthefields1 | &Click on field changes order of the fields
      AnnotationsFormsKreuzanstattHakenfrdieAnkreufelderverwenden1 | &Use a cross instead of a  checkmark for the checkboxes |  | checked
      AlwaysShowBorderCheck | &Always show border around form fields
      NeverShowBorderCheck | &Never show border around form fields
      FixFormFieldPosition | &Fix form field position
      UseFormGridCheck | U&se grid for form field positioning
      SetupGridWidthAction | S&etup grid width for form fields...
  text1 | &Text
    TextAusgeben1 | &Add text | Ctrl+T
    AddTextToAllPagesBtn | Add &text to all pages...
    -
    # Ctrl+Alt+D stays "No zoom (1:1)", Ctrl+Alt+F "First page": these two take free keys.
    AddTextDirectBtn | A&dd text and edit directly in document... | Ctrl+Alt+E
    TextFreetextedit1 | Edit te&xt directly in the document...
    FreeTextEditOneObject | Try to reflo&w old text | Ctrl+Alt+O | checked
    -
    Textandernneu1 | &Change | Ctrl+G
    Textndern1 | C&hange (original word breaks)
    Textblockndern1 | C&hange text block
    TextReplacetext1 | &Replace text
    PicturesEdittextinscannedpicture1 | &Edit text on scanned picture... | Ctrl+Alt+S
    -
    Redaction | Redactio&n (remove content in pictures and text)... | Ctrl+Alt+R
    Deletetexttools1 | De&lete text tools
      Textlschen1 | &Delete
      TextDeletearea1 | D&elete area
      TextDeleteareaOnAllPages1 | De&lete area on all pages
    TextMove1 | &Move
    TextMovearea1 | M&ove area
    TextPosition1 | &Position...
    -
    TextFont1 | &Font
    Splittextobject1 | &Split text object
    MergeTextAction | Merge text o&bjects next to each other...
    TextToVectorBtn | Convert text to vector ob&jects...
    -
    Justify1 | Justif&y
      TextLeftjustifyselectedtext1 | &Left justify selected text
      TextCenterjustifytext1 | &Center justify text
      TextRightjustifyselectedtext1 | &Right justify selected text
      TextJustifyselectedtextonbothsides1 | &Justify selected text on both sides
    Highlight1 | H&ighlight
      Hervorheben1 | &Highlight | Ctrl+H
      Durchstreichen1 | &Strikeout | Ctrl+K
      Unterstreichen1 | &Underline | Ctrl+U
      TextBlockmode1 | &Block mode
      -
      RectFreeHiLight | &Rectangular free highlight
    -
    MenuItem2 | Missin&g characters?
  pictures1 | Pict&ures
    Bildhinzufgen1 | &Add pics | Ctrl+I
    AddNewPicBtn | A&dd new and empty picture
    -
    PicturesEditpicture1 | &Edit picture... | Ctrl+E
    PicturesEditpicture2 | &Replace picture...
    PicturesEdittextinscannedpicture1 | Edi&t text on scanned picture... | Ctrl+Alt+S
    -
    Deletepicturetools1 | Delete pict&ure tools
      Bildlschen1 | &Delete
      DeletePicturesOnAllPages | D&elete area on all pages
    Bildspeichernunter1 | &Save as...
    SaveAllPicturesBtn | Sa&ve all pictures as...
    LoadAllPicturesBtn | &Load all pictures back...
    RecognizeDXFAction | Reco&gnize lines in a picture and save as DXF file...
    Bildverschieben1 | &Move
    Bildzoomen1 | &Change size
    PicturesPositionandsize2 | &Position and size...
    PicturesRotate1 | R&otate
    PicturesSkew1 | S&kew
    PicturesMirror1 | M&irror
    PicturesFlip1 | &Flip
    CutPictureBtn | Crop picture...
    CenterScannedBtn | Center scanned pictures
    -
    PicturesBringtothetopremoveclipingpath1 | &Bring to the top (remove clipping path)
    PicturesBringtothebackbehindthetext1 | Bri&ng to the back (behind the text)
  graphics1 | &Graphics
    AddVectorText | A&dd vector text (full unicode support)... | Ctrl+Alt+T
    -
    DelVektorBtn | D&elete object
    GraphicsDeletearea1 | De&lete area
    DeleteAreaOnAllPages | Dele&te area on all pages
    DelLinesWithColorAction | Delete all L&ines with selected line color...
    DelFilledObjectsBtn | Delete all &filled vector objects with selected fill color...
    -
    GraphicsMove1 | &Move
    GraphicsMovearea1 | M&ove area
    GraphicsChangearea1 | &Change area
    PipetteBtn | Color &picker
    -
    MeasureAction | Me&asure...
    DimensionAction | Dra&w Dimension
    UngroupAllAction | &Ungroup all objects
    -
    RemoveAllPictures | &Remove all pictures and graphics
  stamps1 | Stamps (&B)
    StampsAddnewstamp2 | &Add new picture stamp...
    AddNewTextStampAction | Add &new text stamp...
    -
    DateStampAction | Da&te stamp
    DateTimeStamp | Date and t&ime stamp
    AccountingStamp | A&ccounting record stamp
    -
    AddStampToAllPagesCheck | Add &stamp to all pages
    -
    EditStampsAction | &Edit stamps...
    StampsDeletestamp1 | &Delete stamp...
bar ActionToolBar3
  Zeiger1Btn | &Pointer | F5 | checked
  Selection1 | &Selection | F6
  LupeBtn | &Zoom | F7
  HandBtn | &Hand | F8
  TextAusgeben1 | &Add text | Ctrl+T
bar ActionToolBar4
  CurrentToolAction | &Stamps
bar ActionMainMenuBar3
  pages1 | Pages (&K)
    Addpagesattheend2 | Add pages at t&he end of the file
      AddPagesBtn | &Add pages (select pdf files or complete folders with pdf files)...
      AddPagesOnlyFilesBtn | A&dd pages (select pdf files, order of the files may be mixed)...
      AddOnlySomePages | Add &only some pages of a pdf file...
      PagesAddnewandemptypage1 | Add &new and empty page
      AddaNumberOfNewPagesBtn | Add a n&umber of new and empty pages...
    Insertpagesbefore2 | Insert pages &before actual page
      InsertPages | &Insert pages from other pdf file...
      InsertOnlySomePages | In&sert only some pages from other pdf file...
      InsertNewPage | I&nsert new and empty page
      InsertANumberofnewpagesBtn | Ins&ert a number of new and empty pages...
    -
    ExtractPagesBtn | &Extract pages...
    SplitPDFBtn | &Split into separate files...
    SplitintoSepSearchTextBtn | Split into separate files, sear&ch for text to separate pages...
    SplitFavBtn | Spl&it into separate files by bookmark level...
    AlternateMixAction | &Alternate mix pages with pages of another PDF file...
    PagesAddpagenumbersheadersfootersonselectedpages2 | A&dd page numbers (headers/footers) on selected pages...
    SplitDoublePagesBtn | S&plit double pages into single pages
    PagesSelectall1 | Se&lect all
    -
    MoveUpBtn | &Move back...
    MoveDownBtn | M&ove forwards...
    -
    PagesMovebackxtimes1 | Mo&ve back x times...
    PagesMoveforwardsxtimes1 | Move &forwards x times...
  delete1 | &Delete
    DelBtn | &Delete
    ShowBtn | D&on't delete
    -
    RemoveDuplicatepages | &Remove duplicate pages...
    RemoveDoublicatePagesComparePixelsAction | Re&move duplicate pages and compare pixels not source code...
    DeletePagesWhichContainsTextString | De&lete all pages which contain a given text string...
    -
    DelEmptyPagesBtn | M&ark all empty pages as deleted (also in scanned documents)...
    DelEmptyPagesnotonlymarkAction | Dele&te all empty pages (also in scanned documents)...
    -
    DeleteMarkedPages | D&elete marked pages finally
    -
    HideBtn | &Hide content
    ShowContentBtn | &Show content again
  properties1 | P&roperties
    RotPagesLeftBtn | &Rotate -90°
    RotPagesRightBtn | R&otate +90°
    -
    ChangeSizeBtn | &Change size...
  selection2 | Select&ion
    Action14 | &Select only odd pages
    Action15 | S&elect only even pages
    Action16 | Se&lect all pages
  -
  ReadinAllTumbs | Read in all page icons (&W)
  Action10 | Cancel read in all page icons (&Q)
bar ActionToolBar5
  AddPagesBtn | &Add pages (select pdf files or complete folders with pdf files)...
  AddPagesOnlyFilesBtn | Add &pages (select pdf files, order of the files may be mixed)...
  AddOnlySomePages | Add on&ly some pages of a pdf file...
  ExtractPagesBtn | E&xtract pages...
  SplitPDFBtn | &Split into separate files...
  PagesAddpagenumbersheadersfootersonselectedpages2 | A&dd page numbers (headers/footers) on selected pages...
  PagesSelectall1 | S&elect all
  PagesAddnewandemptypage1 | Add &new and empty page
  RotPagesLeftBtn | &Rotate -90°
  RotPagesRightBtn | R&otate +90°
  ChangeSizeBtn | &Change size...
  RemoveDuplicatepages | Re&move duplicate pages...
bar none
# Commands that stand in no bar: tools of the pop-up menus, options the menus do not show, the
# measure tool's pop-up menu.
  AddVektorBtn | Add object (line/rectangle...)
  TextblockVerschieben1 | Move
  Textblockzoomen1 | Change size
  Textblocklschen1 | Delete
  TextblockRotate1 | Rotate
  TextBlockSkew1 | Skew
  TextblockPositionandsize1 | Position and size...
  TextBlockMirror1 | Mirror
  Textblockflip1 | Flip
  CompressAsJPEGCheck | Compress new true color pictures as JPEG instead of ZIP (FlateDecode) |  | checked
  SaveUndoAfterEveryCharCheck | Save undo information after every typed character
  TextEdittexts1 | Edit text...
  Finishmeasure1 | Finish measure...
  Cancelmeasure1 | Cancel measure...
)BARS";

// One parsed line of the table. A separator uses only depth and its flag. Nothing here marks a
// submenu: CreateMenus recognises one by the item that follows, so the order of the items must be
// kept.
struct TItem {
  // Level below the bar: 1 for an item directly in it, 2 for an item of one of its menus, and so
  // on.
  int depth = 0;
  // The name becomes the object name and the key in actionsbyname or menusbyname. The caption
  // includes its "&" for the access key; an empty shortcut means none is set.
  QString name, caption, shortcut;
  // True also makes the command checkable. An item without the mark is not made checkable by
  // CreateMenus; a Bind function may do it later, as BindLanguageCommands does for the languages.
  bool checked = false;
  bool separator = false;
};

// A bar and its items in table order. The nesting is not stored as a tree but stays in the depths,
// and CreateMenus rebuilds it while it walks the items.
struct TBar {
  QString name;
  std::vector<TItem> items;
};

// Turns the table into bars, line by line. A "bar" line opens a new bar and the lines after it are
// added to the bar opened last. Faulty lines are not reported: a field that is absent is simply
// empty, and an unknown bar name shows only in CreateMenus, where no widget is found for it.
std::vector<TBar> ParseBars() {
  std::vector<TBar> bars;
  // The captions hold characters outside ASCII, such as "Français" or "日本語", so the text has to be
  // decoded as UTF-8.
  const QStringList lines = QString::fromUtf8(kBars).split(u'\n');
  for (const QString& line : lines) {
    // The trimmed copy serves the comparisons; the line itself is kept because its leading blanks
    // carry the nesting.
    const QString trimmed = line.trimmed();
    // Drops the empty pieces at both ends of the raw string and comments at any indentation. As
    // these lines yield no item, a comment between a menu and its first entry does not disturb the
    // search for submenus.
    if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
    // Tested on the untrimmed line: only a "bar" in the first column opens a bar, an indented one
    // would be read as an item.
    if (line.startsWith(QStringLiteral("bar "))) {
      // Skips the four characters of "bar ", so "bar ActionToolBar1" gives "ActionToolBar1", the
      // key used for targets in CreateMenus.
      bars.push_back({line.mid(4).trimmed(), {}});
      continue;
    }
    TItem item;
    // Counts blanks only. A tab would end the count and leave the item at too small a depth.
    qsizetype indent = 0;
    while (indent < line.size() && line[indent] == u' ') ++indent;
    // Four blanks give depth 2; an odd blank is lost in the division, so five give 2 as well.
    item.depth = static_cast<int>(indent / 2);
    // Only a line that is nothing but "-" is a separator. Its depth has been set above, as it
    // decides which menu the line is drawn in.
    if (trimmed == QStringLiteral("-")) {
      item.separator = true;
    } else {
      // The separator is a bar with a blank on both sides. An empty field therefore needs two
      // blanks: "vektorcheck | &Show vector graphics |  | checked" splits into four parts with an
      // empty third one. With a single blank between the bars the second would not be found, and
      // "| checked" would end up as the shortcut.
      const QStringList parts = line.mid(indent).split(QStringLiteral(" | "));
      // value() returns an empty string past the end of the list, so an item may stop after its
      // name or caption without a check of the number of parts.
      item.name = parts.value(0).trimmed();
      // Taken as written, blanks included, unlike the other fields.
      item.caption = parts.value(1);
      item.shortcut = parts.value(2).trimmed();
      // Only this exact word counts; other text in the fourth field leaves the item unchecked.
      item.checked = parts.value(3).trimmed() == QStringLiteral("checked");
    }
    // Items ahead of the first "bar" line have no place to go and are dropped.
    if (!bars.empty()) bars.back().items.push_back(item);
  }
  return bars;
}

}  // namespace


namespace {

using TActionField = QAction* TMainForm::*;

// Actions the program addresses through a field of the main window.
const std::pair<const char*, TActionField> kActionFields[] = {
    {"FileOpen1", &TMainForm::FileOpen1},
    {"FileQuit1", &TMainForm::FileQuit1},
    {"EditUndogobacktothesavedstate1", &TMainForm::EditUndogobacktothesavedstate1},
    {"vektorcheck", &TMainForm::vektorcheck},
    {"colorscheck", &TMainForm::colorscheck},
    {"EmbFontCheck", &TMainForm::EmbFontCheck},
    {"LowVectorQualCheck", &TMainForm::LowVectorQualCheck},
    {"ViewShowpictures1", &TMainForm::ViewShowpictures1},
    {"ShowTransparentCheck", &TMainForm::ShowTransparentCheck},
    {"ShowShadingCheck", &TMainForm::ShowShadingCheck},
    {"ShowInvisibleTextCheck", &TMainForm::ShowInvisibleTextCheck},
    {"streifenbilder", &TMainForm::streifenbilder},
    {"DonotUseGDIPlusCheck", &TMainForm::DonotUseGDIPlusCheck},
    {"ShowVertexesCheck", &TMainForm::ShowVertexesCheck},
    {"CalcFormCheck", &TMainForm::CalcFormCheck},
    {"DrawOnlyTextinEditModeCheck", &TMainForm::DrawOnlyTextinEditModeCheck},
    {"Rulers1", &TMainForm::Rulers1},
    {"ShowNetWorkCheck", &TMainForm::ShowNetWorkCheck},
    {"DonotFillonStartUp", &TMainForm::DonotFillonStartUp},
    {"ShowSplash", &TMainForm::ShowSplash},
    {"ShowErrorMessagesCheck", &TMainForm::ShowErrorMessagesCheck},
    {"OnlyHoldOneCopyCheck", &TMainForm::OnlyHoldOneCopyCheck},
    {"SaveSpaceCheck", &TMainForm::SaveSpaceCheck},
    {"NoIconsInMainMenu", &TMainForm::NoIconsInMainMenu},
    {"ShowStatusBarCheck", &TMainForm::ShowStatusBarCheck},
    {"ShowtoolMenuCheck", &TMainForm::ShowtoolMenuCheck},
    {"ShowToolBar", &TMainForm::ShowToolBar},
    {"ShowQuorvelPanel", &TMainForm::ShowQuorvelPanel},
    {"AddArialCheck", &TMainForm::AddArialCheck},
    {"EmbedallnewfontsCheck", &TMainForm::EmbedallnewfontsCheck},
    {"UseCMYK", &TMainForm::UseCMYK},
    {"ShowPageSizeDialogCheck", &TMainForm::ShowPageSizeDialogCheck},
    {"ScanMultipleAtOnceCheck", &TMainForm::ScanMultipleAtOnceCheck},
    {"ScanUsingWIAChecked", &TMainForm::ScanUsingWIAChecked},
    {"HintToDivideFormXobjects", &TMainForm::HintToDivideFormXobjects},
    {"SplitGroupedXObjects", &TMainForm::SplitGroupedXObjects},
    {"LayerBtn", &TMainForm::LayerBtn},
    {"CreateBackupCopyCheck", &TMainForm::CreateBackupCopyCheck},
    {"CompressAsJPEGCheck", &TMainForm::CompressAsJPEGCheck},
    {"SelectiontypeSelectionneedstosurroundobject1", &TMainForm::SelectiontypeSelectionneedstosurroundobject1},
    {"NeverShowBorderCheck", &TMainForm::NeverShowBorderCheck},
    {"UseFormGridCheck", &TMainForm::UseFormGridCheck},
    {"AddStampToAllPagesCheck", &TMainForm::AddStampToAllPagesCheck},
    {"SaveUndoAfterEveryCharCheck", &TMainForm::SaveUndoAfterEveryCharCheck},
    {"AlwaysShrinkWhenExtract", &TMainForm::AlwaysShrinkWhenExtract},
    {"FreeTextEditOneObject", &TMainForm::FreeTextEditOneObject},
    {"ShowSpellErrorsCheck", &TMainForm::ShowSpellErrorsCheck},
    {"LanguageEnglish1", &TMainForm::LanguageEnglish1},
    {"LanguageEnglish2", &TMainForm::LanguageEnglish2},
    {"Windows1", &TMainForm::Windows1},
    {"Zeiger1Btn", &TMainForm::Zeiger1Btn},
    {"CurrentToolAction", &TMainForm::CurrentToolAction},
    {"AddVektorBtn", &TMainForm::AddVektorBtn},
    {"LanguageTranslation1", &TMainForm::LanguageTranslation1},
    {"ZoomWidthBtn", &TMainForm::ZoomWidthBtn},
    {"FontListAction", &TMainForm::FontListAction},
    {"MenuItem2", &TMainForm::MenuItem2},
};

// Pictures of the commands of the icon bars: one of the platform style's pictures where one
// fits, else a short sign drawn at the bar's size (SP_CustomBase marks those).
struct TBarPicture {
  // Object name of the command, the key under which CreateBarPictures looks it up in
  // actionsbyname.
  const char* name;
  // A picture of the current style, or kSign when the sign in the next field is to be drawn.
  QStyle::StandardPixmap standard;
  // UTF-8 text for SignIcon. It is null in the rows with a standard picture, so it may be read
  // only where standard is kSign.
  const char* sign;
};
// Marks the rows that are drawn. SP_CustomBase is where the numbers for a style's own additions
// begin, so it cannot be mistaken for one of Qt's standard pictures.
constexpr QStyle::StandardPixmap kSign = QStyle::SP_CustomBase;
// The rows follow the tool bars 1 to 4 from left to right. The first three show icons only, so a
// command added to one of them needs a row here to get a picture. The order has no effect, since
// the rows are found by name.
constexpr TBarPicture kBarPictures[] = {
    {"FileNewandemptyPDFfile1", QStyle::SP_FileIcon, nullptr},
    {"FileOpen1", QStyle::SP_DialogOpenButton, nullptr},
    {"SaveAction", QStyle::SP_DialogSaveButton, nullptr},
    {"FileSaveas1", QStyle::SP_DriveFDIcon, nullptr},
    {"FilePrint1", kSign, "\u25A4"},
    {"EditUndogobacktothesavedstate1", kSign, "\u21B6"},
    {"Action1", QStyle::SP_MediaSkipBackward, nullptr},
    {"PreviousPageAction", QStyle::SP_MediaSeekBackward, nullptr},
    {"NextPageAction", QStyle::SP_MediaSeekForward, nullptr},
    {"Action4", QStyle::SP_MediaSkipForward, nullptr},
    {"RotateLeft", kSign, "\u21BA"},
    {"RotateRight", kSign, "\u21BB"},
    {"Zoom100Procent", kSign, "1:1"},
    {"ZoomHeightBtn", kSign, "\u2195"},
    {"ZoomWidthBtn", kSign, "\u2194"},
    {"Zeiger1Btn", kSign, "\u2196"},
    {"Selection1", kSign, "\u25AD"},
    {"LupeBtn", kSign, "\u2295"},
    {"HandBtn", kSign, "\u2725"},
    {"TextAusgeben1", kSign, "T"},
    {"CurrentToolAction", kSign, "\u2756"},
};

// Draws a short text as a picture of 24 by 24 pixels, the size of the bars while small icons are
// off. With small icons on, the bar shows the same picture scaled down to 16.
QIcon SignIcon(const QString& sign) {
  QPixmap pixmap(24, 24);
  // A new pixmap has undefined contents; without this the sign would stand on random pixels
  // instead of the bar's background.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font = p.font();
  // A text of three or more characters needs a smaller font to fit the width: "1:1" is drawn at 11
  // pixels, a single sign such as "T" at 18.
  font.setPixelSize(sign.size() > 2 ? 11 : 18);
  font.setBold(true);
  p.setFont(font);
  p.setPen(QColor(0x20, 0x40, 0x80));
  p.drawText(pixmap.rect(), Qt::AlignCenter, sign);
  return QIcon(pixmap);
}

// QWidget itself has no addSeparator, and the three kinds of container each bring their own, so
// the type is found at run time. For a null container the casts give null and nothing is added,
// which is what happens to a separator in the bar "none".
void AddSeparatorTo(QWidget* container) {
  if (auto* menu = qobject_cast<QMenu*>(container))
    menu->addSeparator();
  else if (auto* bar = qobject_cast<QMenuBar*>(container))
    bar->addSeparator();
  else if (auto* tools = qobject_cast<QToolBar*>(container))
    tools->addSeparator();
}

}  // namespace

// Builds the bars, menus and actions from the table and then connects them. First come the empty
// bars, then one walk over the parsed items that creates or reuses an action for each command and
// places it. The fields for single menus are filled next, and BindCommands runs last, because it
// needs the finished actions. Code that reaches commands through fields such as NoIconsInMainMenu
// depends on this method having run.
void TMainForm::CreateMenus() {
  // The main window's own bar, which menuBar() creates at the first call; the other two are
  // separate widgets made below.
  ActionMainMenuBar1 = menuBar();
  ActionMainMenuBar1->setObjectName(QStringLiteral("ActionMainMenuBar1"));
  auto makeMenuBar = [this](const char* name) {
    auto* bar = new QMenuBar(this);
    bar->setObjectName(QString::fromLatin1(name));
    // Keeps the bar inside the window. On a desktop with a global menu bar Qt could otherwise move
    // it there, away from the place in the window it is meant for.
    bar->setNativeMenuBar(false);
    return bar;
  };
  ActionMainMenuBar2 = makeMenuBar("ActionMainMenuBar2");
  ActionMainMenuBar3 = makeMenuBar("ActionMainMenuBar3");
  auto makeToolBar = [this](const char* name) {
    // The window is only the parent here and takes care of deletion; this method does not place
    // the bar in a layout or tool bar area.
    auto* bar = new QToolBar(this);
    bar->setObjectName(QString::fromLatin1(name));
    // Not movable and not floatable: the user can neither drag the bar to another edge nor tear it
    // off.
    bar->setMovable(false);
    bar->setFloatable(false);
    // SaveSpaceCheckExecute changes menuiconsize later and then sets the new size on the five tool
    // bars itself.
    bar->setIconSize(QSize(menuiconsize, menuiconsize));
    // A starting value. Bars 1 to 4 get another style at the end of CreateMenus, so only
    // ActionToolBar5 keeps its captions without pictures.
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
  };
  ActionToolBar1 = makeToolBar("ActionToolBar1");
  ActionToolBar2 = makeToolBar("ActionToolBar2");
  ActionToolBar3 = makeToolBar("ActionToolBar3");
  ActionToolBar4 = makeToolBar("ActionToolBar4");
  ActionToolBar5 = makeToolBar("ActionToolBar5");
  // Maps the names of the "bar" lines to the widgets. The bar "none" is left out on purpose: its
  // lookup gives null, and its commands are created without being placed. A misspelt bar name
  // would act the same way.
  const QHash<QString, QWidget*> targets = {
      {QStringLiteral("ActionMainMenuBar1"), ActionMainMenuBar1}, {QStringLiteral("ActionMainMenuBar2"), ActionMainMenuBar2},
      {QStringLiteral("ActionMainMenuBar3"), ActionMainMenuBar3}, {QStringLiteral("ActionToolBar1"), ActionToolBar1},
      {QStringLiteral("ActionToolBar2"), ActionToolBar2},         {QStringLiteral("ActionToolBar3"), ActionToolBar3},
      {QStringLiteral("ActionToolBar4"), ActionToolBar4},         {QStringLiteral("ActionToolBar5"), ActionToolBar5}};

  // From an item's name to the field that has to point to its action. Member pointers are stored,
  // not addresses, so the fields are read and written through this.
  QHash<QString, TActionField> fields;
  for (const auto& [name, field] : kActionFields) fields.insert(QString::fromLatin1(name), field);

  // The first item that names an action gives its caption and shortcut.
  auto makeAction = [&](const TItem& item) {
    // Later mentions change nothing, so the first place in the table decides. SaveAction comes
    // first in the File menu with "Sa&ve"; the "S&ave" of ActionToolBar1 is never used. Whoever
    // changes a caption, shortcut or check mark has to edit the first mention.
    if (QAction* known = actionsbyname.value(item.name)) return known;
    QAction* action = nullptr;
    // Gives a null member pointer for a name that is not in kActionFields; such a command is
    // reached through its name only.
    const TActionField field = fields.value(item.name);
    if (field) action = this->*field;  // made earlier by its own part (the undo command)
    if (!action) action = new QAction(this);
    // Also for an action made elsewhere: from here on the window owns it and deletes it.
    action->setParent(this);
    // The object name links the action to the rest: BindAction enters it into bound, and the last
    // step of BindCommands compares it with that set.
    action->setObjectName(item.name);
    action->setText(item.caption);
    // Portable text reads "Ctrl+Del" the same way in any language of the system. The check leaves
    // alone a shortcut that an action made earlier already has.
    if (!item.shortcut.isEmpty()) action->setShortcut(QKeySequence(item.shortcut, QKeySequence::PortableText));
    if (item.checked) {
      // Comes before setChecked, as a check mark has meaning only for a checkable action.
      action->setCheckable(true);
      // Emits toggled but not triggered, so the handlers that BindAction connects do not run for
      // the starting marks.
      action->setChecked(true);
    }
    // Fills the field for the rest of the program. If the action came from the field, this writes
    // back the same pointer.
    if (field) this->*field = action;
    // From now on the name finds this action, so the next mention reuses it. The entries also feed
    // CreateBarPictures and the pass that disables commands without a handler. Submenus are not
    // entered here but in menusbyname.
    actionsbyname.insert(item.name, action);
    addAction(action);  // its shortcut works wherever the main window has the focus
    return action;
  };

  // Bars are handled in table order, which makes the main menu the first to name a command it
  // shares with a tool bar.
  for (const TBar& bar : ParseBars()) {
    QWidget* target = targets.value(bar.name);
    // The open containers from the bar down to the current submenu: the entry at index k takes the
    // items of depth k + 1. For the bar "none" the first entry is null.
    std::vector<QWidget*> containers{target};
    // Counts by index because the test for a submenu looks at the next item.
    for (size_t i = 0; i < bar.items.size(); ++i) {
      const TItem& item = bar.items[i];
      // At least 1, so that the bar itself always stays in the list; with 0 the list would be
      // empty and back() undefined.
      const auto level = static_cast<size_t>(std::max(item.depth, 1));
      // Closes the submenus that are deeper than this item. After Reopen1 the list is bar, file1,
      // Reopen1; Recentlyopenedfiles1 has depth 3 and goes into Reopen1. SaveAction has depth 2,
      // so the list shrinks to bar, file1 and the action lands in the File menu. The depth may
      // grow by one step at a time only: a jump from 2 to 4 would fill the list up with a null
      // entry, and the item would stand in no menu.
      containers.resize(level);
      // The innermost container still open, or null for an item at the top of "none".
      QWidget* container = containers.back();
      if (item.separator) {
        // Handled before the rest, as a separator has no name and must not reach makeAction, where
        // it would be stored under an empty key.
        AddSeparatorTo(container);
        continue;
      }
      // A submenu is an item whose next item lies deeper, so a menu without entries in the table
      // becomes a plain command. The length is checked first because the last item of a bar has no
      // successor.
      const bool submenu = i + 1 < bar.items.size() && bar.items[i + 1].depth > item.depth;
      if (submenu) {
        // The parent given here only settles who deletes the menu; it becomes visible through the
        // addAction below.
        auto* menu = new QMenu(item.caption, container ? container : this);
        menu->setObjectName(item.name);
        // The menu's entry in its parent is a separate QAction. It gets the same name, so code
        // that walks over actions can tell which menu it opens.
        menu->menuAction()->setObjectName(item.name);
        // menuAction() works for a bar as well as for a menu, so one call covers both kinds of
        // parent.
        if (container) container->addAction(menu->menuAction());
        // A submenu is created for each mention, unlike an action, so its name has to be unique: a
        // second one would replace the first in the hash. The two menus for adding pages at the
        // end are therefore called Addpagesattheend1 and Addpagesattheend2.
        menusbyname.insert(item.name, menu);
        // Opens the menu for the items that follow. The resize at the next item of the same or a
        // smaller depth takes it out again.
        containers.push_back(menu);
      } else {
        // Called for the bar "none" too: the action then exists, with its name and check mark, and
        // can be bound although no bar shows it.
        QAction* action = makeAction(item);
        // Adding does not pass on ownership, so the same action can be added to any number of
        // containers.
        if (container) container->addAction(action);
      }
    }
  }

  // The icon bars of the top rows show pictures (captions are their tool tips); the stamp tool
  // shows the current tool's picture with its caption; the page list's bar shows captions.
  for (QToolBar* bar : {ActionToolBar1, ActionToolBar2, ActionToolBar3}) bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // The stamp tool's bar holds a single command, so there is room for its caption next to the
  // picture.
  ActionToolBar4->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  // Shortcuts to menus that other methods work with. value() gives null for a name that is not a
  // submenu in the table, so renaming one there without changing it here leaves its field empty.
  FileMenu = menusbyname.value(QStringLiteral("file1"));
  EditMenu = menusbyname.value(QStringLiteral("myedit7"));
  ViewMenu = menusbyname.value(QStringLiteral("view1"));
  OptionsMenu = menusbyname.value(QStringLiteral("MenuItem1"));
  LanguageMenu = menusbyname.value(QStringLiteral("language1"));
  // ListLastOpenedFiles puts the recently opened files into this menu and does nothing but clear
  // its old entries while the field is null.
  ReopenMenu = menusbyname.value(QStringLiteral("Reopen1"));
  StampsMenu = menusbyname.value(QStringLiteral("stamps1"));
  // Has to be the last step: it looks up actions by name, and handlers such as those of the styles
  // and languages use fields filled above.
  BindCommands();
}

// Gives the commands of kBarPictures their icons. It needs the entries of actionsbyname and so
// must run after CreateMenus.
void TMainForm::CreateBarPictures() {
  // A batch run's window is never seen (see the constructor): its pictures are not made.
  if (testAttribute(Qt::WA_DontShowOnScreen)) return;
  for (const TBarPicture& picture : kBarPictures) {
    // A name without an action is passed over, so a row may outlive its command in the table.
    QAction* action = actionsbyname.value(QString::fromLatin1(picture.name));
    if (!action) continue;
    // The icon is set on the action, not on a tool button, so it belongs to the command wherever
    // it stands. The sign is read only in rows marked with kSign, where it is not null.
    action->setIcon(picture.standard == kSign ? SignIcon(QString::fromUtf8(picture.sign))
                                              : style()->standardIcon(picture.standard));
  }
}

// Connects a handler to a command and notes its name in bound, which keeps the command enabled at
// the end of BindCommands. A second call for the same name would add a second connection, and both
// handlers would run at one click; a command should therefore be bound in one place.
void TMainForm::BindAction(QSet<QString>& bound, const char* name, const std::function<void()>& handler) {
  QAction* action = Act(QString::fromLatin1(name));
  // Without an action nothing is connected or noted, so a wrong name here shows only by its
  // command staying disabled.
  if (!action) return;
  // The window is the context object: the connection ends with it, and the handler cannot run on a
  // window that is already deleted.
  connect(action, &QAction::triggered, this, handler);
  bound.insert(action->objectName());
}

// Connects commands to their work in three steps: the simple ones here, the groups through their
// own Bind functions, and finally a pass that disables what nobody has claimed. The set bound is
// the link between them: it lives only during this call and collects the names of the commands
// that have a handler.
void TMainForm::BindCommands() {
  QSet<QString> bound;
  // Shortens the calls below by passing the shared set along.
  auto bind = [&](const char* name, const std::function<void()>& handler) { BindAction(bound, name, handler); };
  bind("FileOpen1", [this] { FileOpen1Click(); });
  bind("FileQuit1", [this] { EndeBtnClick(); });
  bind("CloseBtn", [this] { CloseBtnExecute(); });
  bind("ZoomWidthBtn", [this] { ZoomWidthBtnClick(); });
  bind("ZoomHeightBtn", [this] { ZoomHeightBtnClick(); });
  bind("Zoom100Procent", [this] { Zoom100ProcentExecute(); });
  // The names Action1 and Action4 do not tell what they do; by their captions they are the first
  // and the last page, with the previous and the next page between them.
  bind("Action1", [this] { SpeedButton1Click(); });
  bind("PreviousPageAction", [this] { SpeedButton2Click(); });
  bind("NextPageAction", [this] { SpeedButton3Click(); });
  bind("Action4", [this] { SpeedButton4Click(); });
  // true is the turn by -90° and false the one by +90°, as the captions of the two commands show.
  bind("ViewRotateview901", [this] { RotateView(true); });
  bind("ViewRotateview902", [this] { RotateView(false); });
  bind("Rulers1", [this] { Rulers1Execute(); });
  bind("FontListAction", [this] { FontListActionExecute(); });
  bind("LayerBtn", [this] { LayerBtnExecute(); });
  bind("MenuItem2", [this] { MenuItem2Click(); });
  bind("LanguageTranslation1", [this] { LanguageTranslation1Click(); });
  bind("ViewShowpictures1", [this] { ViewShowpictures1Click(); });
  bind("ShowQuorvelPanel", [this] { ShowQuorvelPanelExecute(); });
  bind("HelpGototheHomepage1", [this] { wwwBtnClick(); });
  bind("HelpAbouttheprogram1", [this] { ueberbtnClick(); });
  bind("FineRotation", [this] { FineRotationExecute(); });
  // Ends the measurement at the last stored end point. The flag is set before CalcMeasure runs, so
  // the calculation already finds the measurement finished; the repaint then shows the result.
  bind("Finishmeasure1", [this] {
    measurefinished = true;
    CalcMeasure(lastendx, lastendy);
    PaintBox1->update();
  });
  // Gives up the measurement: nothing is calculated, the flag is cleared and the page view is
  // painted again without it.
  bind("Cancelmeasure1", [this] {
    inmeasure = false;
    PaintBox1->update();
  });
  bind("EmbeddedAction", [this] { EmbeddedActionExecute(); });
  bind("JavaScriptAction", [this] { JavaScriptActionExecute(); });
  bind("AddwordAction", [this] { AddwordActionExecute(); });
  bind("Action18", [this] { ShowMagnifierExecute(); });
  bind("StartUpFolderAction", [this] { StartUpFolderActionExecute(); });
  // The pointer to the dialog is read when the command runs, not when it is bound, so the dialog
  // may be created after the menus.
  bind("SetupGridWidthAction", [this] { ShowModal(GridWidthForm); });
  bind("SetDefaultZoomBtn", [this] { ShowModal(DefaultZoomForm); });
  bind("SetJPEGQuality", [this] { SetJPEGQualityExecute(); });
  bind("LoadAllPicturesBtn", [this] { LoadAllPicturesBtnExecute(); });
  bind("SaveAllPicturesBtn", [this] { SaveAllPicturesBtnExecute(); });
  bind("ShowMemPicBtn", [this] { ShowMemPicBtnExecute(); });
  bind("SetupSubjectLineAction", [this] {
    // The dialog has only OK: the options are written however it was closed.
    ShowModal(PDFSubjectLineForm);
    SaveOptions();
  });
  // The undo command is connected where it is made.
  bound.insert(QStringLiteral("EditUndogobacktothesavedstate1"));
  // Each of these functions connects its own group and adds the names to the same set. A new group
  // has to be called before the loop over actionsbyname below, or its commands would be disabled
  // after they were connected.
  BindToolCommands(bound);
  BindToggleCommands(bound);
  // Also creates the exclusive groups for languages and styles and marks the first entry of both.
  BindLanguageCommands(bound);
  BindPageListCommands(bound);
  BindPageCommands(bound);
  BindSaveCommands(bound);
  // The functions that take *this are not members of the window; they get it as an argument and
  // add to bound like the others.
  BindCleanupCommands(*this, bound);
  BindPageObjectCommands(*this, bound);
  BindFormDataCommands(*this, bound);
  BindFieldLayoutCommands(bound);
  BindPictureCommands(bound);
  BindPictureInsertCommands(bound);
  BindObjectEditCommands(bound);
  BindCreationCommands(bound);
  BindExportTextCommands(bound);
  BindExportDrawingCommands(bound);
  BindTransformCommands(bound);
  BindArrangeCommands(bound);
  BindRestyleCommands(bound);
  BindRedactionCommands(bound);
  BindTextImportCommands(bound);
  BindMarkingCommands(bound);
  BindTextCommands(bound);
  BindJustifyCommands(bound);
  BindTextDialogCommands(bound);
  BindWordImportCommands(bound);
  BindScannedCommands(bound);
  BindWebCaptureCommands(bound);
  BindScanningCommands(bound);
  BindSearchCommands(bound);
  BindFlowReplaceCommands(bound);
  BindStampCommands(bound);
  BindOutlineCommands(bound);
  // The page view's two-click page tools and selection commands.
  bind("PageCrop1", [this] { PageCrop1Click(0); });
  // One handler serves the four crop commands: by their captions 0 is the plain crop, 1 all pages,
  // 2 the odd and 3 the even ones.
  bind("CropAllpagesAction", [this] { PageCrop1Click(1); });
  bind("CropOddBtn", [this] { PageCrop1Click(2); });
  bind("CropEvenBtn", [this] { PageCrop1Click(3); });
  bind("CopyasBitmapBtn", [this] { CopyasBitmapBtnExecute(); });
  bind("SelectFillColorBtn", [this] { SelectFillColorBtnExecute(); });
  bind("PreDefinedSizeBtn", [this] { PreDefinedSizeBtnExecute(); });
  BindSelectionCommands(*this, bound);
  // A command without its work stays disabled; enabling by selection leaves it so.
  for (QAction* action : std::as_const(actionsbyname))
    if (!bound.contains(action->objectName())) {
      // The loop goes over actionsbyname, which holds no submenus, so the menus themselves can
      // still be opened when their commands are disabled.
      action->setEnabled(false);
      // The enabled state alone cannot tell a command without work from one that is off only for
      // now, for example because nothing is selected. This lasting mark can, and code that enables
      // commands later has to respect it.
      action->setProperty("unbound", true);
    }
  // Nothing is selected yet: the object commands start disabled, as after an opening.
  PruefeObObjekteAusgewaehlt();
}

}  // namespace vellumor
