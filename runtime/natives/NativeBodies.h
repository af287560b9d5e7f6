// The C++ bodies of the class library's natives that runtime/natives/
// Natives.tbl names (the generated adapters include this header).
#pragma once

#include "runtime/natives/java/io/FileDescriptorNatives.h"
#include "runtime/natives/java/io/FileStreamNatives.h"
#include "runtime/natives/java/io/RandomAccessFileNatives.h"
#include "runtime/natives/java/lang/ArrayCopyNatives.h"
#include "runtime/natives/java/lang/ArrayNatives.h"
#include "runtime/natives/java/lang/ClassLoaderNatives.h"
#include "runtime/natives/java/lang/ClassNatives.h"
#include "runtime/natives/java/lang/ObjectNatives.h"
#include "runtime/natives/java/lang/SmallNatives.h"
#include "runtime/natives/java/lang/SystemNatives.h"
#include "runtime/natives/java/lang/ThreadNatives.h"
#include "runtime/natives/java/lang/ThrowableNatives.h"
#include "runtime/natives/java/security/AccessControllerNatives.h"
#include "runtime/natives/java/util/LocalZoneNatives.h"
#include "runtime/natives/sun/misc/SignalNatives.h"
#include "runtime/natives/sun/reflect/NativeConstructorAccessorImplNatives.h"
#include "runtime/natives/sun/reflect/NativeMethodAccessorImplNatives.h"
#include "runtime/natives/sun/reflect/ReflectionNatives.h"
