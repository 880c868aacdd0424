// TObject and TComponent: the root of the component classes. A component has a
// name and an owner; the owner destroys the components it owns.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "rtl/AnsiString.h"
#include "rtl/Exceptions.h"

VESKAL_EXCEPTION_CLASS(EComponentError, Exception);

class TPropValue;
class TReader;

class TObject {
  public:
    virtual ~TObject();
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TOperation { opInsert, opRemove };

class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    const AnsiString& Name() const { return name_; }
    // Raises EComponentError when the owner already has a component of that
    // name (compared without regard to ASCII case).
    void SetName(const AnsiString& name);
    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }
    TComponent* FindComponent(const AnsiString& name) const;
    // Destroys the owned components, the last one first.
    void DestroyComponents();

    // True while a form description is being read into the component.
    bool Loading() const { return loading_; }

    // Sets one property from a form description; false when the class has no
    // property of that name. Wrong values raise EReadError.
    virtual bool SetProperty(const std::string& name, const TPropValue& value, TReader& reader);
    // Called once the whole description has been read.
    virtual void Loaded();
    // A component of the same owner is going away (opRemove): drop references
    // to it. It is already destroyed but for its TComponent part.
    virtual void Notification(TComponent* component, TOperation operation);

  private:
    friend class TReader;
    void BeginLoading() { loading_ = true; }

    AnsiString name_;
    TComponent* owner_;
    std::vector<TComponent*> components_;
    bool loading_ = false;
};
