#pragma once

#include "data/data_source.h"

// The overrides of a kind that is a whole cursor of its own, declared in its class body, so that
// the view and the table list them once. A kind adds the few it provides beyond these itself.
#define CORVANE_CURSOR_OVERRIDES                                                                   \
    QString GetParsableName() override;                                                            \
    QString GetShortName() override;                                                               \
    bool GetIsFiltered() override;                                                                 \
    int GetRecordCount() override;                                                                 \
    bool GetIsShadowed() override;                                                                 \
    int GetFieldCount() override;                                                                  \
    QString GetFieldName(int n) override;                                                          \
    TVariant GetFieldAsVariant(int n) override;                                                    \
    void SetFieldAsVariant(int n, const TVariant& value) override;                                 \
    bool GetIsOpenForWrite() override;                                                             \
    bool GetUpdatesPending() override;                                                             \
    double GetDateTime() override;                                                                 \
    int GetIndexCount() override;                                                                  \
    bool GetSupportsKey() override;                                                                \
    int GetKeyIndex() override;                                                                    \
    TArrayOfByte GetKeyAsBinary() override;                                                        \
    TArrayOfVariant GetKeyAsVariants() override;                                                   \
    void SetKeyAsVariants(const TArrayOfVariant& value) override;                                  \
    TRecordPosStatus GetRecordPosStatus() override;                                                \
    void Open(bool forWrite, bool forNavigation) override;                                         \
    void Close() override;                                                                         \
    bool FilterTrue() override;                                                                    \
    TDataSource* GetPhyBase() override;                                                            \
    void GetPhyBaseNames(TArrayOfString& names, bool zeroInit) override;                           \
    void StartShadowing() override;                                                                \
    void EndShadowing(bool deleteShadow) override;                                                 \
    void SaveShadow() override;                                                                    \
    bool OrderByField(int fn) override;                                                            \
    QString IndexName(int n) override;                                                             \
    void SetActiveIndex(int n, bool doRefreshNavig) override;                                      \
    TArrayOfUnitype GetIndexFieldsUnitypes(int n) override;                                        \
    void RegenIndexes() override;                                                                  \
    TKeyInfo KeyInfo() override;                                                                   \
    TArrayOfVariant GetIndexValuesAsVariants(int n) override;                                      \
    bool SkipRecordsUnfiltered(int offset) override;                                               \
    void SetToBegin() override;                                                                    \
    void SetToEnd() override;                                                                      \
    bool GetRecordForKey(const TArrayOfVariant& key) override;                                     \
    TArrayOfByte GetBookmark() override;                                                           \
    void SetToBookmark(const TArrayOfByte& bookmark) override;                                     \
    bool IsBookmarkStable() override;                                                              \
    bool GetCurrentRecord(bool lock) override;                                                     \
    void ReleaseRecordLock() override;                                                             \
    bool GetNextRecordUnfiltered() override;                                                       \
    bool GetPriorRecordUnfiltered() override;                                                      \
    void InitRecord() override;                                                                    \
    void ModifyRecord() override;                                                                  \
    void DeleteRecord() override;                                                                  \
    void AppendRecord() override;                                                                  \
    void AppendRecords(int& noRecords, bool blank) override;                                       \
    void InsertRecord() override;                                                                  \
    void FlushRecord() override;                                                                   \
    TArrayOfByte CloneRecBuf() override;                                                           \
    uint16_t FieldUnitype(int n) override;                                                         \
    int FieldLength(int n) override;                                                               \
    bool FieldIsBLOB(int n) override;                                                              \
    bool FieldIsComputed(int n) override;                                                          \
    using TDataSource::GetRecordForKey;
