// The main window's form description and its published names.
#include "Unit1.h"
#include "rtl/Streaming.h"

// Returns the description text that the window is built from; its object names and handler names
// are tied to members through DeclarePublished.
const char* TForm1::FormDescription() const {
    // A raw string, so its quotes need no escaping. Group boxes grp2, grp3 and grp4 form the top
    // row, each 169 high. grp3 starts at 207, inside grp2's width of 209, and grp4 starts at 455,
    // so the row spans 455 + 322 = 777, which is grp1's width. grp1 starts at 172, just below the
    // row. Each grid reads from the data source with its digit, and that source reads the query
    // with the same digit (dbgrdh4, ds4, qry4).
    return R"dfm(
object Form1: TForm1
  AutoSize = True
  Caption = 'Kestrivo Dunmarel　编写：Tovanek'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  Position = poScreenCenter
  OnClose = FormClose
  OnCreate = FormCreate
  object grp1: TGroupBox
    Left = 0
    Top = 172
    Width = 777
    Height = 377
    Caption = '数据表'
    PopupMenu = pm4
    TabOrder = 0
    OnDblClick = grp1DblClick
    object lbl1: TLabel
      Left = 416
      Top = 0
    end
    object dbgrdh4: TDBGridEh
      Left = 8
      Top = 16
      Width = 761
      Height = 353
      DataSource = ds4
      Flat = False
      ReadOnly = True
      TabOrder = 0
      OnDrawColumnCell = dbgrdh4DrawColumnCell
    end
  end
  object grp2: TGroupBox
    Left = 0
    Top = 0
    Width = 209
    Height = 169
    Caption = '用户列表'
    TabOrder = 1
    object dbgrdh1: TDBGridEh
      Left = 4
      Top = 16
      Width = 201
      Height = 145
      DataSource = ds1
      Flat = False
      Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]
      ReadOnly = True
      TabOrder = 0
      OnCellClick = dbgrdh1CellClick
      OnDrawColumnCell = dbgrdh1DrawColumnCell
      OnKeyUp = dbgrdh1KeyUp
    end
  end
  object grp3: TGroupBox
    Left = 207
    Top = 0
    Width = 250
    Height = 169
    Caption = '用户数据表'
    PopupMenu = pm2
    TabOrder = 2
    object dbgrdh2: TDBGridEh
      Left = 3
      Top = 16
      Width = 243
      Height = 145
      DataSource = ds2
      Flat = False
      Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]
      ReadOnly = True
      TabOrder = 0
      OnCellClick = dbgrdh2CellClick
      OnDrawColumnCell = dbgrdh2DrawColumnCell
      OnKeyUp = dbgrdh2KeyUp
    end
  end
  object grp4: TGroupBox
    Left = 455
    Top = 0
    Width = 322
    Height = 169
    Caption = '常用数据表'
    PopupMenu = pm3
    TabOrder = 3
    object dbgrdh3: TDBGridEh
      Left = 3
      Top = 16
      Width = 314
      Height = 145
      DataSource = ds3
      Flat = False
      Options = [dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit]
      ReadOnly = True
      TabOrder = 0
      OnCellClick = dbgrdh3CellClick
      OnDrawColumnCell = dbgrdh3DrawColumnCell
      OnKeyUp = dbgrdh3KeyUp
    end
  end
  object btn1: TButton
    Left = 368
    Top = 160
    Width = 97
    Height = 25
    Caption = 'btn1'
    TabOrder = 4
    OnClick = btn1Click
  end
  object lbledt6: TLabeledEdit
    Left = 288
    Top = 164
    Width = 73
    Height = 21
    EditLabel.Caption = '左补偿:   '
    EditLabel.Layout = tlBottom
    EditLabel.Transparent = True
    LabelPosition = lpLeft
    TabOrder = 5
    Text = '1000'
    OnExit = lbledt6Exit
  end
  object qry1: TADOQuery
    CursorType = ctStatic
  end
  object qry2: TADOQuery
    CursorType = ctStatic
  end
  object qry3: TADOQuery
    CursorType = ctStatic
  end
  object qry4: TADOQuery
    CursorType = ctStatic
  end
  object ds1: TDataSource
    DataSet = qry1
  end
  object ds2: TDataSource
    DataSet = qry2
  end
  object ds3: TDataSource
    DataSet = qry3
  end
  object ds4: TDataSource
    DataSet = qry4
  end
  object con1: TADOConnection
    LoginPrompt = False
  end
  object pm2: TPopupMenu
    object N2: TMenuItem
      Caption = '添加此表到常用记录'
      OnClick = N2Click
    end
    object N1: TMenuItem
      Caption = '搜索关键字'
      OnClick = N1Click
    end
  end
  object pm3: TPopupMenu
    object N3: TMenuItem
      Caption = '取消此常用表记录'
      OnClick = N3Click
    end
  end
  object pm4: TPopupMenu
    object S1: TMenuItem
      Caption = '保存数据到(&S)'
      OnClick = S1Click
    end
  end
  object dlgSave1: TSaveDialog
  end
  object tmr1: TTimer
    Enabled = False
    OnTimer = tmr1Timer
  end
end
)dfm";
}

// Pairs each string with the member that holds that object or handles that event. The strings must
// match the description's object names and its On... values exactly, letter case included.
void TForm1::DeclarePublished(TPublished& published) {
    published.Field("grp1", grp1);
    published.Field("lbl1", lbl1);
    published.Field("dbgrdh4", dbgrdh4);
    published.Field("grp2", grp2);
    published.Field("dbgrdh1", dbgrdh1);
    published.Field("grp3", grp3);
    published.Field("dbgrdh2", dbgrdh2);
    published.Field("grp4", grp4);
    published.Field("dbgrdh3", dbgrdh3);
    published.Field("btn1", btn1);
    published.Field("lbledt6", lbledt6);
    // The description gives the queries only a static cursor and gives con1 no connection string;
    // their SQL and connection strings are not set there. LoginPrompt = False on con1 keeps an
    // open from showing a log-in prompt.
    published.Field("qry1", qry1);
    published.Field("qry2", qry2);
    published.Field("qry3", qry3);
    published.Field("qry4", qry4);
    published.Field("ds1", ds1);
    published.Field("ds2", ds2);
    published.Field("ds3", ds3);
    published.Field("ds4", ds4);
    published.Field("con1", con1);
    // pm2 is attached to grp3 (add a favourite, search), pm3 to grp4 (drop a favourite) and pm4 to
    // grp1 (save to a workbook). These menus are the way to reach N2Click, N1Click, N3Click and
    // S1Click.
    published.Field("pm2", pm2);
    published.Field("N2", N2);
    published.Field("N1", N1);
    published.Field("pm3", pm3);
    published.Field("N3", N3);
    published.Field("pm4", pm4);
    published.Field("S1", S1);
    // Every grid starts ReadOnly, and grp1's double-click toggles dbgrdh4 between read-only and
    // writable. tmr1 starts disabled, so no tick runs until something enables it, and FormClose
    // disables it again.
    published.Field("dlgSave1", dlgSave1);
    published.Field("tmr1", tmr1);
    // These are the names that the description's OnCreate, OnClose, OnCellClick, OnDrawColumnCell,
    // OnKeyUp, OnDblClick, OnClick, OnExit and OnTimer values refer to. FormCreate sets
    // ExportIdle, so the first save can start an export.
    published.Method("FormCreate", &TForm1::FormCreate);
    published.Method("FormClose", &TForm1::FormClose);
    published.Method("dbgrdh1CellClick", &TForm1::dbgrdh1CellClick);
    published.Method("dbgrdh1DrawColumnCell", &TForm1::dbgrdh1DrawColumnCell);
    published.Method("dbgrdh1KeyUp", &TForm1::dbgrdh1KeyUp);
    published.Method("dbgrdh2CellClick", &TForm1::dbgrdh2CellClick);
    published.Method("dbgrdh2DrawColumnCell", &TForm1::dbgrdh2DrawColumnCell);
    published.Method("dbgrdh2KeyUp", &TForm1::dbgrdh2KeyUp);
    published.Method("dbgrdh3CellClick", &TForm1::dbgrdh3CellClick);
    published.Method("dbgrdh3DrawColumnCell", &TForm1::dbgrdh3DrawColumnCell);
    published.Method("dbgrdh3KeyUp", &TForm1::dbgrdh3KeyUp);
    published.Method("dbgrdh4DrawColumnCell", &TForm1::dbgrdh4DrawColumnCell);
    published.Method("grp1DblClick", &TForm1::grp1DblClick);
    published.Method("btn1Click", &TForm1::btn1Click);
    published.Method("lbledt6Exit", &TForm1::lbledt6Exit);
    published.Method("tmr1Timer", &TForm1::tmr1Timer);
    published.Method("N2Click", &TForm1::N2Click);
    published.Method("N1Click", &TForm1::N1Click);
    published.Method("N3Click", &TForm1::N3Click);
    published.Method("S1Click", &TForm1::S1Click);
}
