#!/usr/bin/env python3
"""Writes KnownNamesTable.inc: the well-known classes and the 396 well-known
method rows of the registry, in their fixed order.

Rows of the class library and of the dialect's single operations are listed
literally; the typed memory-access families are spelled from their patterns
and the string-concatenation helpers from their shapes. Run it from this
directory after changing a row:

    python3 gen_known_names.py > KnownNamesTable.inc
"""

import sys

LITERAL_ROWS = {
    0: (0, '<init>', '()V'),
    1: (0, 'equals', '(Ljava/lang/Object;)Z'),
    2: (7, 'elementAt', '(I)Ljava/lang/Object;'),
    3: (7, 'size', '()I'),
    4: (8, 'get', '(Ljava/lang/Object;)Ljava/lang/Object;'),
    5: (0, 'finalize', '()V'),
    6: (6, 'arraycopy', '(Ljava/lang/Object;ILjava/lang/Object;II)V'),
    7: (9, 'arraycopy1b', '(Ljava/lang/Object;ILjava/lang/Object;II)V'),
    8: (9, 'arraycopy2b', '(Ljava/lang/Object;ILjava/lang/Object;II)V'),
    9: (9, 'arraycopy4b', '(Ljava/lang/Object;ILjava/lang/Object;II)V'),
    10: (9, 'arraycopy8b', '(Ljava/lang/Object;ILjava/lang/Object;II)V'),
    11: (9, 'arraycopyJLObject', '(Ljava/lang/Object;ILjava/lang/Object;II)V'),
    12: (22, 'sin', '(D)D'),
    13: (22, 'cos', '(D)D'),
    14: (22, 'tan', '(D)D'),
    15: (22, 'asin', '(D)D'),
    16: (22, 'acos', '(D)D'),
    17: (22, 'atan', '(D)D'),
    18: (22, 'exp', '(D)D'),
    19: (22, 'log', '(D)D'),
    20: (22, 'sqrt', '(D)D'),
    21: (22, 'ceil', '(D)D'),
    22: (22, 'floor', '(D)D'),
    23: (22, 'rint', '(D)D'),
    24: (22, 'atan2', '(DD)D'),
    25: (22, 'pow', '(DD)D'),
    26: (22, 'IEEEremainder', '(DD)D'),
    27: (22, 'abs', '(D)D'),
    28: (22, 'abs', '(F)F'),
    29: (23, 'abs', '(D)D'),
    30: (23, 'abs', '(F)F'),
    31: (24, 'doubleToLongBits', '(D)J'),
    32: (25, 'floatToIntBits', '(F)I'),
    33: (26, 'toString', '(I)Ljava/lang/String;'),
    34: (3, '<init>', '()V'),
    35: (3, '<init>', '(Ljava/lang/String;)V'),
    36: (3, '<init>', '([C)V'),
    37: (3, '<init>', '([CII)V'),
    38: (3, '<init>', '([BIII)V'),
    39: (3, '<init>', '([BI)V'),
    40: (3, 'equals', '(Ljava/lang/Object;)Z'),
    41: (3, 'indexOf', '(Ljava/lang/String;)I'),
    42: (3, 'indexOf', '(Ljava/lang/String;I)I'),
    43: (3, 'concat', '(Ljava/lang/String;)Ljava/lang/String;'),
    44: (3, 'replace', '(CC)Ljava/lang/String;'),
    45: (3, 'valueOf', '(C)Ljava/lang/String;'),
    46: (3, 'valueOf', '(Z)Ljava/lang/String;'),
    47: (3, 'valueOf', '(I)Ljava/lang/String;'),
    48: (3, 'valueOf', '(J)Ljava/lang/String;'),
    49: (3, 'valueOf', '(F)Ljava/lang/String;'),
    50: (3, 'valueOf', '(D)Ljava/lang/String;'),
    51: (3, 'valueOf', '(Ljava/lang/Object;)Ljava/lang/String;'),
    52: (27, 'invoke', '(Ljava/lang/Object;[Ljava/lang/Object;)Ljava/lang/Object;'),
    53: (6, 'loadLibrary', '(Ljava/lang/String;)V'),
    90: (35, '__qx__getMethodAddr__Ljava_lang_String_2Ljava_lang_String_2Ljava_lang_String_2', '(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)&'),
    91: (38, '__qx__rawAlloc__II', '(II)&'),
    92: (36, '__qx__bstr__Ljava_lang_String_2', '(Ljava/lang/String;)&'),
    93: (37, '__qx__ustr__Ljava_lang_String_2', '(Ljava/lang/String;)&'),
    94: (32, '__qx__div__Lcom_corvantis_qx_lang_UInt32_2', '(II)I'),
    95: (32, '__qx__mod__Lcom_corvantis_qx_lang_UInt32_2', '(II)I'),
    96: (32, '__qx__lss__Lcom_corvantis_qx_lang_UInt32_2', '(II)Z'),
    97: (32, '__qx__leq__Lcom_corvantis_qx_lang_UInt32_2', '(II)Z'),
    98: (33, '__qx__div__Lcom_corvantis_qx_lang_UInt64_2', '(JJ)J'),
    99: (33, '__qx__mod__Lcom_corvantis_qx_lang_UInt64_2', '(JJ)J'),
    100: (33, '__qx__lss__Lcom_corvantis_qx_lang_UInt64_2', '(JJ)Z'),
    101: (33, '__qx__leq__Lcom_corvantis_qx_lang_UInt64_2', '(JJ)Z'),
    102: (39, '__qx__getVarArgs__', '()&'),
    103: (40, 'start', '()Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    104: (40, 'done', '(Lcom/corvantis/qx/internal/VarArgsBuilder;)[Ljava/lang/Object;'),
    105: (40, 'arg', '(BLcom/corvantis/qx/internal/VarArgsBuilder;)Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    106: (40, 'arg', '(SLcom/corvantis/qx/internal/VarArgsBuilder;)Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    107: (40, 'arg', '(ILcom/corvantis/qx/internal/VarArgsBuilder;)Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    108: (40, 'arg', '(JLcom/corvantis/qx/internal/VarArgsBuilder;)Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    109: (40, 'arg', '(CLcom/corvantis/qx/internal/VarArgsBuilder;)Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    110: (40, 'arg', '(ZLcom/corvantis/qx/internal/VarArgsBuilder;)Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    111: (40, 'arg', '(FLcom/corvantis/qx/internal/VarArgsBuilder;)Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    112: (40, 'arg', '(DLcom/corvantis/qx/internal/VarArgsBuilder;)Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    113: (40, 'arg', '(Ljava/lang/Object;Lcom/corvantis/qx/internal/VarArgsBuilder;)Lcom/corvantis/qx/internal/VarArgsBuilder;'),
    114: (41, '__qx__getManagedExecEnv__', '()&'),
    186: (46, '__qx__getBuiltInTypeDesc__Ljava_lang_String_2', '(Ljava/lang/String;)&'),
    187: (55, '__qx__genTrapCheckOnAddress__Lcom_corvantis_qx_lang_Address_2', '(&)V'),
    192: (48, 'reinterpretCast', '(F)I'),
    193: (48, 'reinterpretCast', '(I)F'),
    194: (48, 'reinterpretCast', '(D)J'),
    195: (48, 'reinterpretCast', '(J)D'),
    196: (49, 'coldCode', '()V'),
    197: (49, 'hotCode', '()V'),
    198: (51, '__qx__asJavaObject__Ljava_lang_Class_2', '(&Ljava/lang/Class;)Ljava/lang/Object;'),
    199: (51, '__qx__fromObject__Ljava_lang_Object_2', '(Ljava/lang/Object;)&'),
    200: (52, '__qx__getCallerClassTD__I', '(I)&'),
    201: (56, 'enter', '()V'),
    202: (56, 'leave', '()V'),
    203: (57, 'enterGCSafetyChecksFreeSection', '()V'),
    204: (57, 'leaveGCSafetyChecksFreeSection', '()V'),
    205: (53, 'newKeyString0', '(I)Ljava/lang/String;'),
    206: (53, 'allocateString0', '()Ljava/lang/String;'),
    207: (53, 'newString', '()Ljava/lang/String;'),
    208: (53, 'newString', '(Ljava/lang/String;)Ljava/lang/String;'),
    209: (53, 'newString', '([C)Ljava/lang/String;'),
    210: (53, 'newString', '([CII)Ljava/lang/String;'),
    211: (53, 'newString', '([BIII)Ljava/lang/String;'),
    212: (53, 'newString', '([BI)Ljava/lang/String;'),
    213: (53, 'concat', '(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;'),
    214: (53, 'replace', '(Ljava/lang/String;CC)Ljava/lang/String;'),
    215: (53, 'valueOf', '(C)Ljava/lang/String;'),
    216: (53, 'toString', '(I)Ljava/lang/String;'),
}
CLASSES = [
    ('java/lang/Object', 'standard'),
    ('java/io/Serializable', 'standard'),
    ('java/lang/Cloneable', 'standard'),
    ('java/lang/String', 'standard'),
    ('java/lang/StringBuffer', 'standard'),
    ('java/lang/Throwable', 'standard'),
    ('java/lang/System', 'standard'),
    ('java/util/Vector', 'standard'),
    ('java/util/Hashtable', 'standard'),
    ('com/corvantis/vex/runtime/javalib/java/lang/ArrayUtils', 'runtime'),
    ('java/lang/Error', 'standard'),
    ('java/lang/RuntimeException', 'standard'),
    ('java/lang/NullPointerException', 'standard'),
    ('java/lang/ArithmeticException', 'standard'),
    ('java/lang/ArrayStoreException', 'standard'),
    ('java/lang/ArrayIndexOutOfBoundsException', 'standard'),
    ('java/lang/ClassCastException', 'standard'),
    ('java/lang/NegativeArraySizeException', 'standard'),
    ('java/lang/IllegalMonitorStateException', 'standard'),
    ('java/lang/OutOfMemoryError', 'standard'),
    ('java/lang/ref/Reference', 'standard'),
    ('java/lang/Class', 'standard'),
    ('java/lang/Math', 'standard'),
    ('java/lang/StrictMath', 'standard'),
    ('java/lang/Double', 'standard'),
    ('java/lang/Float', 'standard'),
    ('java/lang/Integer', 'standard'),
    ('java/lang/reflect/Method', 'standard'),
    ('java/lang/invoke/MethodHandle', 'method-handle'),
    ('java/lang/invoke/LambdaForm', 'method-handle'),
    ('java/lang/invoke/MemberName', 'method-handle'),
    ('com/corvantis/qx/lang/Address', 'dialect'),
    ('com/corvantis/qx/lang/UInt32', 'dialect'),
    ('com/corvantis/qx/lang/UInt64', 'dialect'),
    ('com/corvantis/qx/lang/CodeAddr', 'dialect'),
    ('com/corvantis/qx/internal/CodeAddrIntrinsics', 'dialect'),
    ('com/corvantis/qx/util/BString', 'dialect'),
    ('com/corvantis/qx/util/UString', 'dialect'),
    ('com/corvantis/qx/lang/StackAlloc', 'dialect'),
    ('com/corvantis/qx/lang/VarArgs', 'dialect'),
    ('com/corvantis/qx/internal/VarArgsBuilder', 'dialect'),
    ('com/corvantis/qx/util/ManagedExecEnv', 'dialect'),
    ('com/corvantis/qx/internal/FieldAccessIntrinsics', 'dialect'),
    ('com/corvantis/qx/internal/ArrayAccessHelper', 'dialect'),
    ('com/corvantis/qx/internal/FieldAccessHelper', 'dialect'),
    ('com/corvantis/qx/internal/AtomicIntrinsics', 'dialect'),
    ('com/corvantis/qx/util/BaseTypeDesc', 'runtime'),
    ('com/corvantis/qx/util/OrderAccess', 'dialect'),
    ('com/corvantis/qx/lang/UnmanagedMath', 'dialect'),
    ('com/corvantis/qx/lang/CompilerHint', 'dialect'),
    ('com/corvantis/vex/runtime/compilerinterface/CompilerInterface', 'dialect'),
    ('com/corvantis/vex/runtime/jobject/Eop$Plain', 'runtime'),
    ('com/corvantis/vex/runtime/excepts/CallStackUtils', 'runtime'),
    ('com/corvantis/vex/runtime/javalib/java/lang/KeyStrings', 'runtime'),
    ('com/corvantis/vex/runtime/javalib/java/lang/StrConcat', 'runtime'),
    ('com/corvantis/vex/runtime/memory/gc/GCPoints', 'runtime'),
    ('com/corvantis/vex/runtime/memory/gc/sections/GCSafe', 'runtime'),
    ('com/corvantis/qx/internal/GCSafetyValidatorIntrinsics', 'dialect'),
]
CONCAT_NAMES = ['concat_s', 'concat_o', 'concat_ss', 'concat_so', 'concat_si', 'concat_sc', 'concat_sb', 'concat_os', 'concat_oc', 'concat_do', 'concat_cs', 'concat_ci', 'concat_sss', 'concat_ssi', 'concat_ssc', 'concat_sos', 'concat_soc', 'concat_slc', 'concat_sis', 'concat_sic', 'concat_scs', 'concat_sco', 'concat_sci', 'concat_scc', 'concat_sS8', 'concat_sS7', 'concat_sS6', 'concat_sS5', 'concat_sS4', 'concat_sS3', 'concat_oss', 'concat_oso', 'concat_ocs', 'concat_oS5', 'concat_ici', 'concat_css', 'concat_csi', 'concat_csc', 'concat_coc', 'concat_ccs', 'concat_cci', 'concat_S8s', 'concat_S8o', 'concat_S7s', 'concat_S7i', 'concat_S6s', 'concat_S6i', 'concat_S5s', 'concat_S5o', 'concat_S5i', 'concat_S4s', 'concat_S4o', 'concat_S4i', 'concat_S3s', 'concat_S3i', 'concat_sssc', 'concat_ssic', 'concat_sscc', 'concat_ssbc', 'concat_ssS5', 'concat_ssS4', 'concat_ssS3', 'concat_slcc', 'concat_slS6', 'concat_sici', 'concat_sicc', 'concat_siS8', 'concat_siS6', 'concat_scss', 'concat_scoc', 'concat_sccs', 'concat_sS6i', 'concat_cscs', 'concat_ccsc', 'concat_S8ic', 'concat_S7ss', 'concat_S7sc', 'concat_S7ic', 'concat_S6ss', 'concat_S6sc', 'concat_S6oc', 'concat_S5ss', 'concat_S5sc', 'concat_S5oc', 'concat_S4oc', 'concat_S3ic', 'concat_sssss', 'concat_ssssc', 'concat_ssscc', 'concat_sssS5', 'concat_ssisi', 'concat_sscoc', 'concat_sscis', 'concat_ssS6i', 'concat_ssS4s', 'concat_ssS4o', 'concat_soS6o', 'concat_soS4o', 'concat_sicco', 'concat_scscs', 'concat_scicc', 'concat_sccsc', 'concat_sS8ss', 'concat_sS8sc', 'concat_sS8ic', 'concat_sS4ss', 'concat_sS3sc', 'concat_sS3ic', 'concat_ososo', 'concat_osoco', 'concat_icicc', 'concat_ccocc', 'concat_S8scc', 'concat_S7sS7', 'concat_S7sS6', 'concat_S7sS4', 'concat_S7oS5', 'concat_S7iS6', 'concat_S6sss', 'concat_S6oS7', 'concat_S6iS3', 'concat_S4sS3', 'concat_S3scc', 'concat_S3iS4', 'concat_sssiS3', 'concat_sscscc', 'concat_ssciS6', 'concat_ssS7sc', 'concat_ssS6S3', 'concat_ssS3ic', 'concat_soS4os', 'concat_sS4iS6', 'concat_osoS5o', 'concat_osoS4o', 'concat_cssicc', 'concat_cscfS4', 'concat_S7oS6o', 'concat_S3sS3i', 'concat_S3iccs', 'concat_ssccicc', 'concat_siS4lS8', 'concat_scsssS4', 'concat_scsS7sc', 'concat_scsS6sc', 'concat_scsS3sc', 'concat_sciccci', 'concat_icicici', 'concat_ccsssS4', 'concat_S7icisc', 'concat_S6sciS3', 'concat_S6occis', 'concat_S6iccsc', 'concat_S4sS3ic', 'concat_sisoccoc', 'concat_sicosico', 'concat_scscscS5', 'concat_oS4occos', 'concat_S8fcfS5s', 'concat_S7iS5lcc', 'concat_S6icclcc', 'concat_S5sssssc', 'concat_ssS6iccis', 'concat_siS5islS4', 'concat_osoS4oS4o', 'concat_cscscscoc', 'concat_S7iS8fcsc', 'concat_S4sssssS3', 'concat_sssccscccc', 'concat_sssS6S7sS3', 'concat_sssS3scccc', 'concat_soS6occoS4o', 'concat_S6iS7iS8oco', 'concat_csS4sS4sS4sc', 'concat_sscccscS4csS7', 'concat_sscccscS4csS5', 'concat_cicicicicicfc', 'concat_S6sS7sscsS7icc', 'concat_S5sfcfcfcfS6S5', 'concat_sisisisisisisisisic']


# Value kinds as (T, L): order A and order H, A9 is A followed by Object.
ORDER_A = [("Boolean", "Z"), ("Byte", "B"), ("Short", "S"), ("Char", "C"), ("Int", "I"),
           ("Long", "J"), ("Float", "F"), ("Double", "D")]
ORDER_H = [("Byte", "B"), ("Short", "S"), ("Char", "C"), ("Int", "I"), ("Long", "J"),
           ("Boolean", "Z"), ("Float", "F"), ("Double", "D")]
ORDER_A9 = ORDER_A + [("Object", "Ljava/lang/Object;")]

ADDR = "__Lcom_corvantis_qx_lang_Address_2I"


def family(first, cls, order, name, descriptor):
    return {first + i: (cls, name(t, l), descriptor(l)) for i, (t, l) in enumerate(order)}


def memory_rows():
    rows = {}
    # Class 31, the dialect's address type.
    rows.update(family(54, 31, ORDER_A, lambda t, l: "__qx__get" + t + "__", lambda l: "(&)" + l))
    rows.update(family(62, 31, ORDER_A, lambda t, l: "__qx__put" + t + "__" + l,
                       lambda l: "(&" + l + ")V"))
    rows.update(family(70, 31, ORDER_A, lambda t, l: "__qx__get" + t + "Volatile__",
                       lambda l: "(&)" + l))
    rows.update(family(78, 31, ORDER_A, lambda t, l: "__qx__put" + t + "Volatile__" + l,
                       lambda l: "(&" + l + ")V"))
    rows[86] = (31, "__qx__getAddr__", "(&)&")
    rows[87] = (31, "__qx__putAddr__Lcom_corvantis_qx_lang_Address_2", "(&&)V")
    rows[88] = (31, "__qx__getAddrVolatile__", "(&)&")
    rows[89] = (31, "__qx__putAddrVolatile__Lcom_corvantis_qx_lang_Address_2", "(&&)V")
    # Class 42, reflective field access.
    rows.update(family(115, 42, ORDER_A9, lambda t, l: "get" + t,
                       lambda l: "(Ljava/lang/Object;Ljava/lang/String;Ljava/lang/String;)" + l))
    rows.update(family(124, 42, ORDER_A9, lambda t, l: "set" + t,
                       lambda l: "(Ljava/lang/Object;" + l + "Ljava/lang/String;Ljava/lang/String;)V"))
    rows[133] = (42, "getLength", "(Ljava/lang/Object;)I")
    # Class 43, array elements at an address.
    rows.update(family(134, 43, ORDER_H, lambda t, l: "__qx__get" + t + ADDR,
                       lambda l: "(&I)" + l))
    rows.update(family(142, 43, ORDER_H, lambda t, l: "__qx__set" + t + ADDR + l,
                       lambda l: "(&I" + l + ")V"))
    rows[150] = (43, "__qx__setHeadless__Lcom_corvantis_qx_lang_Address_2ILcom_corvantis_qx_lang"
                 "_HeadlessBase_2", "(&I&)V")
    rows[151] = (43, "__qx__getFlat__Lcom_corvantis_qx_lang_Address_2II", "(&II)&")
    # Class 44, fields at an address.
    rows[152] = (44, "__qx__getFlat__Lcom_corvantis_qx_lang_Address_2I", "(&I)&")
    rows.update(family(153, 44, ORDER_H, lambda t, l: "__qx__get" + t + ADDR,
                       lambda l: "(&I)" + l))
    rows.update(family(161, 44, ORDER_H, lambda t, l: "__qx__set" + t + ADDR + l,
                       lambda l: "(&I" + l + ")" + l))
    rows.update(family(169, 44, ORDER_H, lambda t, l: "__qx__get" + t + "Volatile" + ADDR,
                       lambda l: "(&I)" + l))
    rows.update(family(177, 44, ORDER_H, lambda t, l: "__qx__set" + t + "Volatile" + ADDR + l,
                       lambda l: "(&I" + l + ")" + l))
    rows[185] = (45, "__qx__compareAndSwap__Lcom_corvantis_qx_lang_Address_2II", "(&II)Z")
    for i, name in enumerate(["storeLoad", "storeStore", "loadStore", "loadLoad"]):
        rows[188 + i] = (47, name, "()V")
    return rows


CONCAT_CODES = {"s": "Ljava/lang/String;", "o": "Ljava/lang/Object;", "i": "I", "c": "C",
                "b": "Z", "l": "J", "d": "D", "f": "F"}


def concat_descriptor(name):
    shape = name[len("concat_"):]
    out, i = [], 0
    while i < len(shape):
        if shape[i] == "S":
            assert shape[i + 1] in "345678", name
            out.append("Ljava/lang/String;")
            i += 2
        else:
            out.append(CONCAT_CODES[shape[i]])
            i += 1
    return "(" + "".join(out) + ")Ljava/lang/String;"


def all_rows():
    rows = dict(LITERAL_ROWS)
    for k, row in memory_rows().items():
        assert k not in rows, k
        rows[k] = row
    for i, name in enumerate(CONCAT_NAMES):
        rows[217 + i] = (54, name, concat_descriptor(name))
    assert sorted(rows) == list(range(396)), "rows must be 0 to 395 without gaps"
    return [rows[k] for k in range(396)]


def main():
    rows = all_rows()
    assert len(CLASSES) == 58
    amp = sum(1 for _, _, d in rows if "&" in d)
    assert amp == 99, amp
    w = sys.stdout.write
    w("// Generated by gen_known_names.py: the well-known classes and method rows.\n")
    w("// Do not edit; change the generator and run it again.\n\n")
    w("inline constexpr KnownClassRow kKnownClasses[%d] = {\n" % len(CLASSES))
    groups = {"standard": "Standard", "method-handle": "MethodHandle", "dialect": "Dialect",
              "runtime": "Runtime"}
    for name, group in CLASSES:
        w('    {"%s", KnownClassGroup::%s},\n' % (name, groups[group]))
    w("};\n\n")
    w("inline constexpr KnownNameEntry kKnownMethodRows[%d] = {\n" % len(rows))
    for k, (cls, name, desc) in enumerate(rows):
        w('    {%d, "%s", "%s"},  // %d\n' % (cls, name, desc, k))
    w("};\n")


if __name__ == "__main__":
    main()
