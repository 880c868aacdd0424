// The login window's form description and its published names.
#include "main.h"
#include "rtl/Streaming.h"

// The description names each object and handler, and each such name appears once in
// DeclarePublished below.
const char* Tfrmmain::FormDescription() const {
    // Labels are right-aligned to end at x 70 (7+63, 15+55, 19+51) beside edits starting at 72 and
    // ending at 241 inside the 249-wide group. grp2 starts at Top 167, grp1's height, so the two
    // boxes stack without a gap under the AutoSize form. Edit TabOrder 0 to 4 follows the same
    // order as the Enter key chain. The edits start with a host, port 1521, a SID and user system;
    // the password edit is empty and shows each character as an asterisk.
    return R"dfm(
object frmmain: Tfrmmain
  BorderIcons = [biSystemMenu]
  Caption = '登录窗口'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Position = poScreenCenter
  AutoSize = True
  OnCreate = FormCreate
  object grp1: TGroupBox
    Left = 0
    Top = 0
    Width = 249
    Height = 167
    Caption = '数据库连接设置'
    TabOrder = 0
    object Label1: TLabel
      Left = 7
      Top = 22
      Width = 63
      Height = 13
      Alignment = taRightJustify
      AutoSize = False
      BiDiMode = bdRightToLeft
      Caption = '主机地址:'
    end
    object Label2: TLabel
      Left = 15
      Top = 51
      Width = 55
      Height = 13
      Alignment = taRightJustify
      AutoSize = False
      Caption = '端口:'
    end
    object Label5: TLabel
      Left = 15
      Top = 80
      Width = 55
      Height = 13
      Alignment = taRightJustify
      AutoSize = False
      Caption = 'SID:'
    end
    object Label4: TLabel
      Left = 19
      Top = 109
      Width = 51
      Height = 13
      Alignment = taRightJustify
      AutoSize = False
      Caption = '　用户名:'
    end
    object Label3: TLabel
      Left = 15
      Top = 138
      Width = 55
      Height = 13
      Alignment = taRightJustify
      AutoSize = False
      Caption = '密码:'
    end
    object ipadd: TEdit
      Left = 72
      Top = 16
      Width = 169
      Height = 21
      TabOrder = 0
      Text = '192.168.0.1'
      OnKeyPress = ipaddKeyPress
    end
    object ipport: TEdit
      Left = 72
      Top = 48
      Width = 169
      Height = 21
      TabOrder = 1
      Text = '1521'
      OnKeyPress = ipportKeyPress
    end
    object ipsid: TEdit
      Left = 72
      Top = 76
      Width = 169
      Height = 21
      TabOrder = 2
      Text = 'tx52744'
      OnKeyPress = ipsidKeyPress
    end
    object uname: TEdit
      Left = 72
      Top = 104
      Width = 169
      Height = 21
      TabOrder = 3
      Text = 'system'
      OnKeyPress = unameKeyPress
    end
    object upass: TEdit
      Left = 72
      Top = 134
      Width = 169
      Height = 21
      PasswordChar = '*'
      TabOrder = 4
      OnKeyPress = upassKeyPress
    end
  end
  object grp2: TGroupBox
    Left = 0
    Top = 167
    Width = 249
    Height = 49
    TabOrder = 1
    object btn1: TButton
      Left = 8
      Top = 11
      Width = 114
      Height = 33
      Caption = '登录(&L)'
      TabOrder = 0
      OnClick = btn1Click
    end
    object btn2: TButton
      Left = 125
      Top = 10
      Width = 114
      Height = 33
      Caption = '取消(&C)'
      TabOrder = 1
      OnClick = btn2Click
    end
  end
end
)dfm";
}

// Lists 14 fields and 8 methods, matching the 14 objects and 8 event handlers named in the
// description; a name added there needs its entry here.
void Tfrmmain::DeclarePublished(TPublished& published) {
    published.Field("grp1", grp1);
    published.Field("Label1", Label1);
    published.Field("Label2", Label2);
    published.Field("Label3", Label3);
    published.Field("Label4", Label4);
    published.Field("Label5", Label5);
    published.Field("ipadd", ipadd);
    published.Field("ipport", ipport);
    published.Field("ipsid", ipsid);
    published.Field("uname", uname);
    published.Field("upass", upass);
    published.Field("grp2", grp2);
    published.Field("btn1", btn1);
    published.Field("btn2", btn2);
    published.Method("FormCreate", &Tfrmmain::FormCreate);
    published.Method("btn1Click", &Tfrmmain::btn1Click);
    published.Method("btn2Click", &Tfrmmain::btn2Click);
    published.Method("upassKeyPress", &Tfrmmain::upassKeyPress);
    published.Method("ipaddKeyPress", &Tfrmmain::ipaddKeyPress);
    published.Method("ipportKeyPress", &Tfrmmain::ipportKeyPress);
    published.Method("ipsidKeyPress", &Tfrmmain::ipsidKeyPress);
    published.Method("unameKeyPress", &Tfrmmain::unameKeyPress);
}
