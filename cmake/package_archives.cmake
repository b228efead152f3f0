# Run by CPack (CPACK_POST_BUILD_SCRIPTS) after the Debian package is made: the package is
# put into the dist folder, and packaging/release_archives.sh adds the archives and
# SHA256SUMS beside it.
file(COPY ${CPACK_PACKAGE_FILES} DESTINATION ${CPACK_OUTPUT_FILE_PREFIX})
execute_process(
    COMMAND bash ${CPACK_KVELDAR_SOURCE_DIR}/packaging/release_archives.sh
            ${CPACK_KVELDAR_SOURCE_DIR} ${CPACK_KVELDAR_BINARY_DIR} ${CPACK_KVELDAR_VERSION}
            ${CPACK_OUTPUT_FILE_PREFIX}
    COMMAND_ERROR_IS_FATAL ANY)
