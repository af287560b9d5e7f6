# The head of the component registry: a 32-byte sentinel shaped like the first
# four words of a component descriptor (magic, version, handle, next, prev),
# whose next and prev point to itself, so the empty list exists before any
# code runs, before the loader registers the kernel from its initialisation
# entry.

        .data
        .balign 8
        .globl  Components_listHeadSentinel
        .hidden Components_listHeadSentinel
        .type   Components_listHeadSentinel, @object
Components_listHeadSentinel:
        .long   0                               # magic
        .long   0                               # version
        .quad   0                               # handle
        .quad   Components_listHeadSentinel     # next
        .quad   Components_listHeadSentinel     # prev
        .size   Components_listHeadSentinel, .-Components_listHeadSentinel

        .section .note.GNU-stack, "", @progbits
