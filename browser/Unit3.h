// The keyword search window.
#pragma once

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// The search window: edt1 holds the value searched for, and btn1 runs the search through
// btn1Click.
class TForm2 : public TForm {
  public:
    using TForm::TForm;

    TEdit* edt1 = nullptr;
    TButton* btn1 = nullptr;

    void btn1Click(TObject* Sender);

  protected:
    const char* FormDescription() const override;
    void DeclarePublished(TPublished& published) override;
};

extern TForm2* Form2;
