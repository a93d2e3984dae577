#pragma once
// XDR schema texts the reader's tests and the export's validation tests share.

#include <string>

// An XDR schema document around the given declarations.
inline std::string Xdr(const std::string& body)
{
    return "<?xml version=\"1.0\"?>\n"
           "<Schema name=\"s\" xmlns=\"urn:schemas-microsoft-com:xml-data\" "
           "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">\n" +
           body + "\n</Schema>\n";
}

// Element types with an ID attribute, choice, sequence, text-only, empty and
// mixed content, and element types named but not declared.
inline const char* const kXdrDeclarations = R"(
  <AttributeType name="id" dt:type="id" required="yes"/>
  <ElementType name="a" content="eltOnly" order="one">
    <attribute type="id"/>
    <element type="b"/>
    <group order="seq"><element type="c" minOccurs="0" maxOccurs="*"/></group>
  </ElementType>
  <ElementType name="s" content="eltOnly">
    <element type="o" minOccurs="0" maxOccurs="1"/>
    <element type="p" minOccurs="0"/>
    <element type="q" minOccurs="1" maxOccurs="*"/>
  </ElementType>
  <ElementType name="t" content="textOnly"/>
  <ElementType name="e" content="empty"/>
  <ElementType name="m"><element type="b"/><element type="t"/></ElementType>
  <element type="outside"/>)";

// An order tree: recursion through "line", a choice in "pay".
inline const char* const kXdrOrders = R"(
  <AttributeType name="no"/>
  <ElementType name="order" content="eltOnly">
    <attribute type="no"/>
    <element type="customer"/>
    <element type="line" minOccurs="1" maxOccurs="*"/>
    <element type="note" minOccurs="0" maxOccurs="1"/>
    <element type="pay"/>
  </ElementType>
  <ElementType name="customer" content="textOnly"/>
  <ElementType name="line" content="eltOnly"><element type="order" minOccurs="0" maxOccurs="*"/></ElementType>
  <ElementType name="note" content="textOnly"/>
  <ElementType name="pay" content="eltOnly" order="one"><element type="cash"/><element type="card"/></ElementType>
  <ElementType name="cash" content="empty"/>
  <ElementType name="card" content="textOnly"/>)";
