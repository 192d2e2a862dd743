#pragma once

#include "data/cursor_overrides.h"
#include "data/data_source.h"

#include <memory>
#include <vector>

namespace corvane {

// An error of the table engine, with its number and detail text.
class EQTLM : public EDataSource {
public:
    explicit EQTLM(int error);
    QString ClassName() const override { return QStringLiteral("EQTLM"); }
    int Error() const { return fError; }
    bool IsKeyViol() const { return false; }
    QString Detail() const override { return fDetail; }

private:
    int fError;
    QString fDetail;
};

// The description of a table to be created. The table engine is not part of this system, so it
// holds nothing.
class TTableStructure {
public:
    struct TSimpleFieldDef {
        QString Name;
        int PhType = 0;
        int Length = 0;
    };
    using TIndexFieldsArray = TArrayOfInteger;

    explicit TTableStructure(const QString& tableTypeName);
    static std::unique_ptr<TTableStructure> MakeDefaultStructure();

    bool FieldNameExists(const QString& fieldName) const;
    void AddSimpleFields(const std::vector<TSimpleFieldDef>& defs);
    void AddSimpleIndex(int fn);
    void AddPrimaryIndex(const TIndexFieldsArray& fields);
    void Save(const QString& name, bool doTranslate);

    QString LangDriverName;
    int TableLevel = 0;
};

// The table of a database table layer. Its storage engine is not part of this system: the table
// answers every operation with fixed placeholder values (one TEXT field "StubField1", ten
// records, no key), so that views, layers and the record services run end to end.
class TQTLMTable : public TDataSource {
public:
    TQTLMTable(const QString& databaseName, const QString& name);
    ~TQTLMTable() override;

    const QString& TableName() const { return fTableName; }
    const QString& DatabaseName() const { return fDatabaseName; }
    bool DoNativeToANSI() const { return fDoNativeToANSI; }
    void SetDoNativeToANSI(bool on) { fDoNativeToANSI = on; }
    bool IsDBase() const { return fIsDBase; }
    bool IsParadox() const { return fIsParadox; }

    QString GetTableTypeName() const;
    QString GetNameForNonCursorOp() const;
    bool IndexIsSimple(int n) const;
    bool IndexIsUnique(int n) const;
    bool IndexIsExprOrSubset(int n) const;
    // The first simple index in which the field takes part; 0 when none.
    int Field2SimpleIndex(int fn);
    bool FieldParticipatesInIndex(int fn, int n) const;
    QString GetIndexFieldNames(int n, const QString& separator) const;
    uint16_t FieldExtUnitype(int n) const;
    int FieldBDETypeLogical(int n) const;
    int FieldBDETypePhysical(int n) const;
    int FieldDcm(int n) const;
    void DeleteIndex(int n);
    void Reorganize(const TReorgInfoArray& reorg, bool addIndexes, bool preserveLevel);
    void Rename(const QString& newName);
    void Delete();
    void CopyTable(const QString& sourceName, const QString& destName);
    void MakeAsClone(TDataSource& source, bool doCopyRecords);

    CORVANE_CURSOR_OVERRIDES
    bool Search(const TVariant& value, int fn) override;
    bool FieldIsSingleSource(int n, TDataSource*& ds) override;
    void DeleteAllRecords() override;

private:
    QString fTableName;
    QString fDatabaseName;
    QString ShadowName;
    std::unique_ptr<TQTLMTable> Shadow;
    int fKeyIndex = 0;
    bool fIsFiltered = false;
    bool fSupportsKey = false;
    bool fUpdatesPending = false;
    TArrayOfByte RecBuf;
    bool fInfoLoaded = false;
    bool fDoNativeToANSI = true;
    bool fIsDBase = false;
    bool fIsParadox = false;
    // The placeholder record the cursor stands on: 0 before the first, past the last after it.
    int m_position = 0;
};

// A new empty file for a shadow copy in the folder of baseName: "AAA", a number from 999 to
// 10997 and the extension of baseName. It is created, so no other caller gets it; EDataSource
// when 20 tries found no free name.
QString MakeTempTableName(const QString& baseName);

// Tells the user that a piece of the table engine is missing: "Stub code: " and the text.
void StubMessage(const QString& text);

} // namespace corvane
