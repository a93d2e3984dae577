// Generate Schema over large output trees: the time to build the schema of
// a tree in memory and to save it, for the tree shapes that cost most:
//   same-named    N elements "item" under the root, each with an attribute
//                 of its own (N complex types itemType, itemType2, ...);
//   distinct      N elements of N names, each with an attribute of its own;
//   nested        groups of ten under groups of ten, leaves mapped to
//                 number and date fields (alike types shared, blank unions).
// Prints wall time and peak memory per shape and size.
//
//   bench_xsdgen [sizes...]   (default 4000 50000)

#include "bench/BenchTiming.h"
#include "core/XmlDocument.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "schema/ElementTree.h"
#include "schema/XsdGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

using namespace benchtiming;

CDatum Attribute(const std::string& name, const std::string& value)
{
    CDatum datum(name, kDatumAttribute);
    datum.SetStaticValue(value);
    return datum;
}

CDatum MappedText(const std::string& name, const std::string& field)
{
    CDatum datum(name, kDatumText);
    datum.SetLevel(1);
    datum.SetFieldName(field);
    return datum;
}

void SameNamed(CElementTree& tree, int count)
{
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    for (int i = 0; i < count; ++i) {
        CElementNode item("item");
        item.AddDatum(Attribute("a" + std::to_string(i), "x"));
        tree.InsertElement(item, root);
    }
}

void Distinct(CElementTree& tree, int count)
{
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    for (int i = 0; i < count; ++i) {
        CElementNode item("e" + std::to_string(i));
        item.AddDatum(Attribute("a" + std::to_string(i), "x"));
        tree.InsertElement(item, root);
    }
}

void Nested(CElementTree& tree, int count)
{
    CElementTreeItem* root = tree.InsertElement(CElementNode("root"), nullptr);
    int made = 1;
    for (int g = 0; made < count; ++g) {
        CElementNode group("group" + std::to_string(g % 50));
        group.SetTrigger(kTriggerPerTemplate, 1);
        group.AddDatum(Attribute("id", std::to_string(g)));
        CElementTreeItem* groupItem = tree.InsertElement(group, root);
        ++made;
        for (int s = 0; s < 10 && made < count; ++s) {
            CElementTreeItem* sub = tree.InsertElement(CElementNode("sub" + std::to_string(s)), groupItem);
            ++made;
            for (int l = 0; l < 10 && made < count; ++l, ++made) {
                CElementNode leaf("leaf" + std::to_string(l));
                leaf.AddDatum(MappedText("leaf", l % 2 ? "Amount" : "Day"));
                leaf.AddDatum(Attribute("n", std::to_string(l)));
                tree.InsertElement(leaf, sub);
            }
        }
    }
}

void AddField(CReportDB& fields, const std::string& name, int type, int decimals)
{
    std::unique_ptr<CTableField> field = std::make_unique<CRealField>(name, type, 10, decimals, true, 1, 0, 0, 10,
                                                                     nullptr, false, nullptr, false);
    fields.AddField(field);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {4000, 50000};
    CReportDB fields;
    AddField(fields, "Amount", kFieldNumeric, 0);
    AddField(fields, "Day", kFieldDate, 0);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench_xsdgen.xsd";

    struct Shape {
        const char* name;
        std::function<void(CElementTree&, int)> make;
    };
    const Shape shapes[] = {{"same-named", SameNamed}, {"distinct", Distinct}, {"nested", Nested}};
    std::printf("%-11s %8s %10s %10s %10s\n", "shape", "elements", "build s", "+save s", "peak MB");
    for (const Shape& shape : shapes) {
        for (int size : sizes) {
            CElementTree tree;
            shape.make(tree, size);
            const Clock::time_point start = Clock::now();
            CXsdGenerator generator(tree, &fields);
            CXMLDocumentBase document;
            const bool built = generator.Build(document);
            const double buildSeconds = Seconds(start);
            const Clock::time_point saveStart = Clock::now();
            const bool saved = GenerateSchema(tree, &fields, file.string());
            const double saveSeconds = Seconds(saveStart);
            std::printf("%-11s %8d %10.3f %10.3f %10.1f%s\n", shape.name, size, buildSeconds, saveSeconds,
                        double(PeakRssKb()) / 1024.0, built && saved ? "" : "  FAILED");
        }
    }
    std::filesystem::remove(file);
    return 0;
}
