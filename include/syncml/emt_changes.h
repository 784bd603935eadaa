// The data-change commands Add, Replace and Delete, and Sync, which groups them per datastore.
#pragma once

#include <memory>
#include <vector>

#include "syncml/emt_addressing.h"
#include "syncml/emt_base.h"
#include "syncml/emt_item.h"
#include "syncml/emt_leaves.h"
#include "syncml/emt_meta.h"

// Common body of Add, Replace and Delete. Generated as CmdID, NoResp, Cred, Meta (each when
// present), then every Item in order. Always generated.
class SYNCML_API CSyncMLEmtChange : public CSyncMLEmt {
public:
    ~CSyncMLEmtChange() override;

    // Decimal text of n; refused (NULL, empty CmdID left) when n < 1.
    CSyncMLEmtCmdID* SetCmdID(int n) { return _SetNumberSlot(m_pCmdID, n, 1); }
    CSyncMLEmtCred* CreateCred() { return _Create(m_pCred); }
    CSyncMLEmtMeta* CreateMeta() { return _Create(m_pMeta); }
    CSyncMLEmtNoResp* CreateNoResp() { return _Create(m_pNoResp); }
    // Appends a new empty Item and returns it (NULL when memory runs out).
    CSyncMLEmtItem* AddItem();
    // The i-th Item (from 0), NULL when out of range.
    CSyncMLEmtItem* GetItem(int i) const;
    int GetItemCount() const { return static_cast<int>(m_lstItem.size()); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // Rebuilds CmdID (read with atoi), Cred, Meta and the Items from buf[0..len); NoResp and
    // other children are ignored. False only when memory runs out.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtCmdID> m_pCmdID;
    std::unique_ptr<CSyncMLEmtNoResp> m_pNoResp;
    std::unique_ptr<CSyncMLEmtCred> m_pCred;
    std::unique_ptr<CSyncMLEmtMeta> m_pMeta;

protected:
    explicit CSyncMLEmtChange(const char* tag) noexcept : CSyncMLEmt(tag) {}
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;

private:
    std::vector<std::unique_ptr<CSyncMLEmtItem>> m_lstItem;
};

class SYNCML_API CSyncMLEmtAdd : public CSyncMLEmtChange {
public:
    CSyncMLEmtAdd() noexcept : CSyncMLEmtChange("Add") {}
};

class SYNCML_API CSyncMLEmtReplace : public CSyncMLEmtChange {
public:
    CSyncMLEmtReplace() noexcept : CSyncMLEmtChange("Replace") {}
};

class SYNCML_API CSyncMLEmtDelete : public CSyncMLEmtChange {
public:
    CSyncMLEmtDelete() noexcept : CSyncMLEmtChange("Delete") {}
};

// "Sync": the changes of one datastore. Generated as CmdID, NoResp, Cred, Target, Source,
// Meta, the number of changes (each when present), then all Adds, then all Deletes, then all
// Replaces: grouped by type, not in the order they were added. Always generated.
class SYNCML_API CSyncMLEmtSync : public CSyncMLEmt {
public:
    CSyncMLEmtSync() noexcept : CSyncMLEmt("Sync") {}
    ~CSyncMLEmtSync() override;

    CSyncMLEmtCmdID* SetCmdID(int n) { return _SetNumberSlot(m_pCmdID, n, 1); }
    CSyncMLEmtCred* CreateCred() { return _Create(m_pCred); }
    CSyncMLEmtTarget* CreateTarget() { return _Create(m_pTarget); }
    CSyncMLEmtSource* CreateSource() { return _Create(m_pSource); }
    CSyncMLEmtMeta* CreateMeta() { return _Create(m_pMeta); }
    CSyncMLEmtNoResp* CreateNoResp() { return _Create(m_pNoResp); }
    // Replace whatever is in the number-of-changes slot by a "NumberOfChanges" (or
    // "NumberOfChanged") leaf holding the decimal text of n; refused (NULL, empty leaf left)
    // when n < 0.
    CSyncMLEmt* SetNumberOfChanges(int n);
    CSyncMLEmt* SetNumberOfChanged(int n);
    // Create an empty command, append it to its type's list and to the command list, return it
    // (NULL, nothing appended, when memory runs out).
    CSyncMLEmtAdd* AddAdd();
    CSyncMLEmtDelete* AddDelete();
    CSyncMLEmtReplace* AddReplace();
    // The i-th command in creation (document) order, NULL out of range; tell the type by m_pTag.
    CSyncMLEmt* GetCmd(int i) const;
    int GetCmdCount() const { return static_cast<int>(m_lstCmd.size()); }

    const char* GetValue(int& nLen) override { return _ValueAsXML(nLen); }
    // Rebuilds every child from buf[0..len): CmdID, NumberOfChanges and NumberOfChanged read
    // with atoi; Cred, Target, Source, Meta, Add, Delete, Replace parsed; NoResp and anything
    // else ("Copy", "Atomic", "Sequence", ...) ignored. False only when memory runs out.
    bool Parse(const char* buf, int len) { return _ParseText(buf, len); }

    std::unique_ptr<CSyncMLEmtCmdID> m_pCmdID;
    std::unique_ptr<CSyncMLEmtNoResp> m_pNoResp;
    std::unique_ptr<CSyncMLEmtCred> m_pCred;
    std::unique_ptr<CSyncMLEmtTarget> m_pTarget;
    std::unique_ptr<CSyncMLEmtSource> m_pSource;
    std::unique_ptr<CSyncMLEmtMeta> m_pMeta;
    // A CSyncMLEmtNumberOfChanges or a CSyncMLEmtNumberOfChanged, whichever was set last.
    std::unique_ptr<CSyncMLEmt> m_pNumberOfChanges;

protected:
    void _EmitContent(SSyncMLXMLSink& sink) override;
    bool _IsPresent() override { return true; }
    void _ParseContent(std::string_view content) override;

private:
    void _Clear();

    std::vector<std::unique_ptr<CSyncMLEmtChange>> m_lstCmd;  // owns, in document order
    std::vector<CSyncMLEmtAdd*> m_lstAdd;
    std::vector<CSyncMLEmtDelete*> m_lstDelete;
    std::vector<CSyncMLEmtReplace*> m_lstReplace;
};
