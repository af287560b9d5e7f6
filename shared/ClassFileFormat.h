// The numbers and names of the class-file format that the kernel's class-file
// parser and the run-time compiler's class-file reader both read: the
// constant-pool tags, the access flags and the attribute names. Stated once
// here; each library keeps its own reading of them.
//
// The header holds constants only and includes nothing of the project, so
// both libraries (and their tests) include it without a layer arrow.
#pragma once

#include <cstdint>

namespace qvm::classfile {

// Constant-pool tags: the first byte of every pool entry.
namespace tags {
inline constexpr int32_t UTF8 = 1;
inline constexpr int32_t INTEGER = 3;
inline constexpr int32_t FLOAT = 4;
inline constexpr int32_t LONG = 5;
inline constexpr int32_t DOUBLE = 6;
inline constexpr int32_t CLASS = 7;
inline constexpr int32_t STRING = 8;
inline constexpr int32_t FIELDREF = 9;
inline constexpr int32_t METHODREF = 10;
inline constexpr int32_t INTERFACE_METHODREF = 11;
inline constexpr int32_t NAME_AND_TYPE = 12;
inline constexpr int32_t METHOD_HANDLE = 15;
inline constexpr int32_t METHOD_TYPE = 16;
inline constexpr int32_t INVOKE_DYNAMIC = 18;
}  // namespace tags

// Access flags of classes, fields, methods and inner-class entries. Some
// bits mean one thing on a class or field and another on a method.
namespace access {
inline constexpr uint32_t ACC_PUBLIC = 0x0001;
inline constexpr uint32_t ACC_PRIVATE = 0x0002;
inline constexpr uint32_t ACC_PROTECTED = 0x0004;
inline constexpr uint32_t ACC_STATIC = 0x0008;
inline constexpr uint32_t ACC_FINAL = 0x0010;
inline constexpr uint32_t ACC_SUPER = 0x0020;         // classes
inline constexpr uint32_t ACC_SYNCHRONIZED = 0x0020;  // methods
inline constexpr uint32_t ACC_VOLATILE = 0x0040;      // fields
inline constexpr uint32_t ACC_BRIDGE = 0x0040;        // methods
inline constexpr uint32_t ACC_TRANSIENT = 0x0080;     // fields
inline constexpr uint32_t ACC_VARARGS = 0x0080;       // methods
inline constexpr uint32_t ACC_NATIVE = 0x0100;
inline constexpr uint32_t ACC_INTERFACE = 0x0200;
inline constexpr uint32_t ACC_ABSTRACT = 0x0400;
inline constexpr uint32_t ACC_STRICT = 0x0800;
inline constexpr uint32_t ACC_SYNTHETIC = 0x1000;
inline constexpr uint32_t ACC_ANNOTATION = 0x2000;
inline constexpr uint32_t ACC_ENUM = 0x4000;
}  // namespace access

// Attribute names, spelt as in the class file (and as messages name them).
namespace attr {
inline constexpr char Code[] = "Code";
inline constexpr char ConstantValue[] = "ConstantValue";
inline constexpr char Exceptions[] = "Exceptions";
inline constexpr char SourceFile[] = "SourceFile";
inline constexpr char SourceDebugExtension[] = "SourceDebugExtension";
inline constexpr char LineNumberTable[] = "LineNumberTable";
inline constexpr char LocalVariableTable[] = "LocalVariableTable";
inline constexpr char LocalVariableTypeTable[] = "LocalVariableTypeTable";
inline constexpr char InnerClasses[] = "InnerClasses";
inline constexpr char EnclosingMethod[] = "EnclosingMethod";
inline constexpr char Deprecated[] = "Deprecated";
inline constexpr char Synthetic[] = "Synthetic";
inline constexpr char Signature[] = "Signature";
inline constexpr char RuntimeVisibleAnnotations[] = "RuntimeVisibleAnnotations";
inline constexpr char RuntimeInvisibleAnnotations[] = "RuntimeInvisibleAnnotations";
inline constexpr char RuntimeVisibleParameterAnnotations[] = "RuntimeVisibleParameterAnnotations";
inline constexpr char RuntimeInvisibleParameterAnnotations[] =
    "RuntimeInvisibleParameterAnnotations";
inline constexpr char RuntimeVisibleTypeAnnotations[] = "RuntimeVisibleTypeAnnotations";
inline constexpr char RuntimeInvisibleTypeAnnotations[] = "RuntimeInvisibleTypeAnnotations";
inline constexpr char AnnotationDefault[] = "AnnotationDefault";
inline constexpr char StackMapTable[] = "StackMapTable";
inline constexpr char BootstrapMethods[] = "BootstrapMethods";
inline constexpr char MethodParameters[] = "MethodParameters";
}  // namespace attr

}  // namespace qvm::classfile
